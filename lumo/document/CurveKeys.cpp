#include "lumo/document/CurveKeys.h"

#include <cstddef>

namespace Lumo
{
namespace
{
using Vector = Orka::Math::TVector3<float>;

Vector Scaled(const Vector& p, float scale)
{
    return {scale * (2.0f * p.x - 1.0f), -scale * (2.0f * p.y - 1.0f), scale * (2.0f * p.z - 1.0f)};
}
} // namespace

Vector EvaluateCurveKeys(const std::vector<Vector>& keys, double start, double end, float scale,
                         double time)
{
    const std::size_t n = keys.size();
    if (n == 0)
        return {};
    if (n == 1)
        return keys[0];

    // The factor is the number of keys, not the number of segments: the last
    // segment has no key to run to and holds the last key.
    const double f = (time - start) * static_cast<double>(n) / (end - start);
    if (!(f >= 0.0)) // before the window, or no position at all (NaN)
        return Scaled(keys.front(), scale);
    if (f >= static_cast<double>(n - 1))
        return Scaled(keys.back(), scale);

    const auto i = static_cast<std::size_t>(f);
    const float frac = static_cast<float>(f - static_cast<double>(i));
    const Vector& a = keys[i];
    const Vector& b = keys[i + 1];
    const Vector p{a.x + (b.x - a.x) * frac, a.y + (b.y - a.y) * frac, a.z + (b.z - a.z) * frac};
    return Scaled(p, scale);
}

} // namespace Lumo
