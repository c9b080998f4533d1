/*
 * Maps rand() values onto a float range, through one helper for both overloads.
 */
#include "lumo/modifiers/MeshModifier.h"

#include <cstdlib>

namespace Lumo
{

namespace
{

float Between(int value, float a, float b)
{
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    // For bounds -1 and 1, the value 12345 is reduced to 2345 and gives -1 + 2345 * 2 * 0.0001 =
    // -0.531.
    return lo + static_cast<float>(value % 10000) * (hi - lo) * 0.0001f;
}

} // namespace

float RandomBetween(float a, float b)
{
    return Between(std::rand(), a, b);
}

float RandomBetween(Orka::Math::CRandBatch& random, float a, float b)
{
    return Between(random.Next(), a, b);
}

} // namespace Lumo
