#pragma once
// Scrolls a texture horizontally across the whole screen: two copies side by
// side that together cover it, moving right by "speed" screen widths per
// second (left for a negative speed) and wrapping every screen width.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/Rect.h"

#include <array>

namespace Lumo
{

class CEffectParallax : public CEffect<CEffectParallax>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectParallax");

    CEffectParallax();

    void Run(double t) override;

    // No device resources and nothing to do at the start.
    void OnRestoreDevice() override {}
    void OnStart() override {}

    // The two quads at local time t: with f the fractional part of t x speed
    // (single precision) taken into [0, 1), (f - 1, f) and (f, f + 1), full height.
    static std::array<Orka::Pyre::TRect, 2> Quads(double t, float speed);
};

} // namespace Lumo
