#include "lumo/modifiers/MeshModifierDeform.h"

namespace Lumo
{

CMeshModifierDeform::CMeshModifierDeform()
{
    Add("noise", 1.0f);
}

Orka::Pyre::CMeshBuffer* CMeshModifierDeform::Compute(Orka::Pyre::CMeshBuffer* input)
{
    const float amp = GetValue<float>("noise") * 0.5f;
    return TransformVertices(m_Output, input,
                             [amp](const float*, float& x, float& y, float& z)
                             {
                                 // The draws go z, y, x.
                                 const float rz = RandomBetween(-amp, amp);
                                 const float ry = RandomBetween(-amp, amp);
                                 const float rx = RandomBetween(-amp, amp);
                                 x += rx;
                                 y += ry;
                                 z += rz;
                             });
}

} // namespace Lumo
