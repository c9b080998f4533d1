#include "lumo/effects/EffectTiledTransition.h"

#include "lumo/effects/ScreenDrawing.h"

namespace Lumo
{

void CEffectTiledTransition::Run(double)
{
    // Top left, top right, bottom left, bottom right.
    DrawScreenQuad({0.0f, 0.5f, 0.0f, 0.5f});
    DrawScreenQuad({0.5f, 1.0f, 0.0f, 0.5f});
    DrawScreenQuad({0.0f, 0.5f, 0.5f, 1.0f});
    DrawScreenQuad({0.5f, 1.0f, 0.5f, 1.0f});
}

} // namespace Lumo
