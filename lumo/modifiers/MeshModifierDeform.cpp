/*
 * Offsets each input vertex at random through TransformVertices. Each computation starts from the
 * input and not from the previous output, so the jitter does not build up.
 */
#include "lumo/modifiers/MeshModifierDeform.h"

namespace Lumo
{

CMeshModifierDeform::CMeshModifierDeform()
{
    Add("noise", 1.0f);
}

Orka::Pyre::CMeshBuffer* CMeshModifierDeform::Compute(Orka::Pyre::CMeshBuffer* input)
{
    // Halved because the range extends both ways: "noise" 1 gives offsets from -0.5 to just below
    // 0.5.
    const float amp = GetValue<float>("noise") * 0.5f;
    // Three rand() values a vertex, drawn as one batch.
    Orka::Math::CRandBatch random;
    return TransformVertices(m_Output, input,
                             [amp, &random](const float*, float& x, float& y, float& z)
                             {
                                 // The draws go z, y, x.
                                 const float rz = RandomBetween(random, -amp, amp);
                                 // Reordering these draws would give the axes different values for
                                 // the same rand() sequence.
                                 const float ry = RandomBetween(random, -amp, amp);
                                 const float rx = RandomBetween(random, -amp, amp);
                                 x += rx;
                                 y += ry;
                                 z += rz;
                             });
}

} // namespace Lumo
