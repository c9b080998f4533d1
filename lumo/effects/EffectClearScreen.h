#pragma once
// Clears the colour of the current render target (inside the current
// viewport) to a solid colour every frame while active. By default the
// colour is random each frame (a strobe): every frame stores three new
// random channels as the values of "R", "G" and "B"; a channel bound to a
// curve, a modifier or another object clears to that source's value instead.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

#include <cstdint>

namespace Lumo
{

class CEffectClearScreen : public CEffect<CEffectClearScreen>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectClearScreen");

    CEffectClearScreen();

    void Run(double t) override;

    // rand() mod 256 from the C library's never-seeded generator.
    int RandomChannel();

    // 0xFF000000 | R << 16 | G << 8 | B, each channel's low 8 bits.
    static std::uint32_t MakeColor(int r, int g, int b);
};

} // namespace Lumo
