/*
 * Copies its input by running TransformVertices with a change that does nothing.
 */
#include "lumo/modifiers/MeshModifierCacheVertices.h"

namespace Lumo
{

CMeshModifierCacheVertices::CMeshModifierCacheVertices()
{
    Add("size", 1.0f);
    Add("probability", 1.0f);
}

Orka::Pyre::CMeshBuffer* CMeshModifierCacheVertices::Compute(Orka::Pyre::CMeshBuffer* input)
{
    // Returns the last snapshot without reading the input, so the mesh stays frozen.
    if (GetValue<float>("size") == 0.0f)
        return &m_Output;
    (void)GetValue<float>("probability");
    return TransformVertices(m_Output, input, [](const float*, float&, float&, float&) {});
}

} // namespace Lumo
