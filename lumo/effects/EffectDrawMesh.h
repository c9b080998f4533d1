#pragma once
// Draws one of the demo's meshes by name: following the mesh's recorded
// animation, or (with "parametric_position" exactly 1) turned by
// "yawpitchroll" and then moved to "position". An effect that has a vector
// "scale" (a model import gives one to objects its animation scales; other
// effects have none, so their files stay as they were) scales the mesh
// along its own axes first.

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
