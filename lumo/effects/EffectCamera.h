#pragma once
// Places the viewer for everything drawn after it in the same frame: every
// frame it sets the engine's view (with eye and viewing direction) and
// projection from its parameters, and turns the world about the vertical
// axis by one radian per second of its local time.

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CEffectCamera : public CEffect<CEffectCamera>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectCamera");

    CEffectCamera();

    void Run(double t) override;

    // No device resources and nothing to do at the start.
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    void OnStart() override {}
};

} // namespace Lumo
