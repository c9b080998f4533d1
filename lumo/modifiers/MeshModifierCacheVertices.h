#pragma once
// A snapshot of its input: every computation copies the input's vertices and
// frames unchanged. "size" 0 switches it off (the output keeps what it held);
// "probability" is stored and has no effect.

#include "lumo/modifiers/MeshModifier.h"
#include "orka/patterns/RegisteredName.h"

namespace Lumo
{

class CMeshModifierCacheVertices : public CMeshModifier<CMeshModifierCacheVertices>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMeshModifierCacheVertices");

    CMeshModifierCacheVertices();

    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override;
};

} // namespace Lumo
