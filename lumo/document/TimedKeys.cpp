/*
 * Evaluates a sorted list of timed keys and translates interpolation kinds to and from their
 * names. A read finds the segment by binary search, turns the time into a fraction of that segment
 * and lets the kind of its first key shape the blend. Nothing is kept between calls, so the result
 * depends on the arguments alone.
 */
#include "lumo/document/TimedKeys.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Lumo
{
namespace
{
using Vector = Orka::Math::TVector3<float>;

// Indexed by the enum's value, so the order here must stay that of ETimedKind.
constexpr std::array<std::string_view, kTimedKindCount> kKindNames = {"step", "linear", "smooth",
                                                                      "ramp", "spline"};

Vector Mix(const Vector& a, const Vector& b, float s)
{
    return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
}

// Uniform Catmull-Rom between p1 and p2 at u in [0, 1].
float CatmullRom(float p0, float p1, float p2, float p3, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    // At u = 0 this leaves p1; at u = 1 the terms in p0, p1 and p3 cancel and leave p2, so
    // neighbouring segments meet on their keys.
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}
} // namespace

std::string_view TimedKindName(ETimedKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return index < kKindNames.size() ? kKindNames[index] : std::string_view("linear");
}

std::optional<ETimedKind> TimedKindFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name)
            return static_cast<ETimedKind>(i);
    return std::nullopt;
}

ETimedKind NextTimedKind(ETimedKind kind)
{
    return static_cast<ETimedKind>((static_cast<int>(kind) + 1) % kTimedKindCount);
}

Vector EvaluateTimedKeys(const std::vector<STimedKey>& keys, double time)
{
    if (keys.empty())
        return {};
    // The first key after the time; the segment starts one before it.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](double t, const STimedKey& k) { return t < k.time; });
    if (after == keys.begin())
        return keys.front().value;
    if (after == keys.end())
        return keys.back().value;
    // With keys at 0, 2, 2, 4 and time 2, after is the key at 4 and i is 2: of equal times the
    // last one wins. The early returns above guarantee that both i and i + 1 exist.
    const std::size_t i = static_cast<std::size_t>(after - keys.begin()) - 1;
    const STimedKey& a = keys[i];
    const STimedKey& b = keys[i + 1];
    const double span = b.time - a.time;
    const float u = span > 0.0 ? static_cast<float>((time - a.time) / span) : 0.0f;
    switch (a.kind)
    {
    case ETimedKind::Step:
        return a.value;
    case ETimedKind::Linear:
        return Mix(a.value, b.value, u);
    case ETimedKind::Smooth:
        // For u = 0.25 this blends by 0.15625, where Ramp gives 0.0625.
        return Mix(a.value, b.value, u * u * (3.0f - 2.0f * u));
    case ETimedKind::Ramp:
        return Mix(a.value, b.value, u * u);
    case ETimedKind::Spline:
    {
        // The ends repeat their key, so the spline starts and ends on a key.
        const Vector& p0 = i > 0 ? keys[i - 1].value : a.value;
        const Vector& p3 = i + 2 < keys.size() ? keys[i + 2].value : b.value;
        return {CatmullRom(p0.x, a.value.x, b.value.x, p3.x, u),
                CatmullRom(p0.y, a.value.y, b.value.y, p3.y, u),
                CatmullRom(p0.z, a.value.z, b.value.z, p3.z, u)};
    }
    }
    // Reached only by a value outside the enum, which then holds like Step.
    return a.value;
}

} // namespace Lumo
