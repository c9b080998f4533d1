/*
 * Turns each vertex about the Z axis by an angle that depends on its height and on the demo time.
 * Compute handles the switched-off case and passes the demo time to Twist, which reads the
 * parameters once and runs one function over the vertices into m_Output.
 */
#include "lumo/modifiers/MeshModifierTwist.h"

#include <cmath>

namespace Lumo
{

CMeshModifierTwist::CMeshModifierTwist()
{
    Add("anglespeed", 1.0f);
    Add("speed", 1.0f);
    Add("size", 1.0f);
    Add("offset", 0.5f);
    Add("multiplier", 2.0f);
}

Orka::Pyre::CMeshBuffer* CMeshModifierTwist::Compute(Orka::Pyre::CMeshBuffer* input)
{
    // Also keeps the division by size in Twist from dividing by zero; a direct caller of Twist
    // must ensure this itself.
    if (GetValue<float>("size") == 0.0f)
        return &m_Output;
    return Twist(input, DemoTime());
}

Orka::Pyre::CMeshBuffer* CMeshModifierTwist::Twist(Orka::Pyre::CMeshBuffer* input, double time)
{
    const float speed = GetValue<float>("speed");
    const float size = GetValue<float>("size");
    const float multiplier = GetValue<float>("multiplier");
    const float anglespeed = GetValue<float>("anglespeed");
    (void)GetValue<float>("offset");

    const float t = static_cast<float>(time);
    const float a = t * anglespeed;
    const float half = size * 0.5f;
    const float inv = 1.0f / size;
    return TransformVertices(m_Output, input,
                             [=](const float*, float& x, float& y, float& z)
                             {
                                 if (z == 0.0f)
                                     z = 0.00001f;
                                 const float angle =
                                     std::sin(((z - half) * inv + t) * speed) * multiplier + a;
                                 const float s = std::sin(angle);
                                 const float c = std::cos(angle);
                                 // At angle 0 this maps (1, 0) to (0, -1), a quarter turn. Both
                                 // results are worked out before x is overwritten, because ny
                                 // needs the old x.
                                 const float nx = c * y + s * x;
                                 const float ny = s * y - c * x;
                                 x = nx;
                                 y = ny;
                             });
}

} // namespace Lumo
