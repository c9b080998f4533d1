#pragma once
// Random jitter: every computation moves each vertex by a random offset of at
// most half the "noise" along each axis, so a deformed mesh shimmers from
// frame to frame. "noise" 0 copies the positions unchanged.

#include "lumo/modifiers/MeshModifier.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CMeshModifierDeform : public CMeshModifier<CMeshModifierDeform>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMeshModifierDeform");

    CMeshModifierDeform();

    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override;
};

} // namespace Lumo
