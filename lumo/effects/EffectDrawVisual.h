#pragma once
// Draws one of the demo's textures into a rectangle of the screen (fractions
// of the viewport, over whatever the frame holds, without depth), optionally
// fading it in or out over the effect's first seconds. A fade blends with a
// constant factor a in every channel: (source + destination) x a. The blend
// states stay set after the draw; without a fade the quad is drawn with
// whatever blend state is current.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

#include <cstdint>

namespace Lumo
{

class CEffectDrawVisual : public CEffect<CEffectDrawVisual>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectDrawVisual");

    CEffectDrawVisual();

    void Run(double t) override;

    // No device resources and nothing to do at the start.
    void OnRestoreDevice() override {}
    void OnStart() override {}

    // The blend factor of a fade at local time t: a = t / (end - start)
    // clamped to [0, 1] (an empty span lasts 0.001 s), 1 - a when fading out,
    // then k x 0x01010101 with k the integer part of a x 255.
    static std::uint32_t FadeFactor(double t, float start, float end, bool fadeIn);
};

} // namespace Lumo
