#include "lumo/modifiers/MeshModifier.h"

#include <cstdlib>

namespace Lumo
{

float RandomBetween(float a, float b)
{
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return lo + static_cast<float>(std::rand() % 10000) * (hi - lo) * 0.0001f;
}

} // namespace Lumo
