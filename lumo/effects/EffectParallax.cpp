#include "lumo/effects/EffectParallax.h"

#include "lumo/effects/ScreenDrawing.h"

#include <cmath>
#include <string>

namespace Lumo
{

CEffectParallax::CEffectParallax()
{
    Add("speed", 1.0f);
    Add<std::string>("textureID", "null");
}

std::array<Orka::Pyre::TRect, 2> CEffectParallax::Quads(double t, float speed)
{
    const float p = static_cast<float>(t) * speed;
    float f = p - std::trunc(p);
    // Truncation leaves a negative fraction for a negative speed; the pair
    // would then cover only the left part of the screen, so it moves up by
    // one screen width (the same picture, one copy further).
    if (f < 0.0f)
        f += 1.0f;
    return {{{f - 1.0f, f, 0.0f, 1.0f}, {f, f + 1.0f, 0.0f, 1.0f}}};
}

void CEffectParallax::Run(double t)
{
    BindSceneTexture(GetValue<std::string>("textureID"));
    SetDepthEnabled(false);
    for (const Orka::Pyre::TRect& quad : Quads(t, GetValue<float>("speed")))
        DrawScreenQuad(quad);
    SetDepthEnabled(true);
}

} // namespace Lumo
