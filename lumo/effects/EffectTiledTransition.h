#pragma once
// Draws the scene texture bound at that moment (normally the one an earlier
// image effect of the frame bound) once into each quarter of the screen. It
// sets no texture and no render state and uses no time.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CEffectTiledTransition : public CEffect<CEffectTiledTransition>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectTiledTransition");

    void Run(double t) override;

    // No device resources.
    void OnRestoreDevice() override {}
};

} // namespace Lumo
