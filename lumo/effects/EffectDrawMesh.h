#pragma once
// Draws one of the demo's meshes by name: following the mesh's recorded
// animation, or (with "parametric_position" exactly 1) turned by
// "yawpitchroll" and then moved to "position".

#include "lumo/document/Effect.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CLumoMesh;

class CEffectDrawMesh : public CEffect<CEffectDrawMesh>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectDrawMesh");

    CEffectDrawMesh();

    void Run(double t) override;

    // No device resources and nothing to do at the start.
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}
    void OnStart() override {}

    // The mesh found by the last Run (null if none).
    CLumoMesh* m_Mesh = nullptr;
};

} // namespace Lumo
