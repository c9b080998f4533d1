#pragma once
// Timed keys: keys that each sit at a time, carry a value of one to three
// components and say how the value moves on to the next key. The value at a
// time is found by binary search, so a long curve costs no more than a short
// one to read.

#include "orka/math/Vector3.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Lumo
{

// How the value goes from a key to the next one.
enum class ETimedKind : std::uint8_t
{
    Step,   // holds the key's value until the next key
    Linear, // straight line
    Smooth, // cubic ease in and out: u * u * (3 - 2u)
    Ramp,   // ease in: u * u
    Spline, // Catmull-Rom through the keys before and after
};
inline constexpr int kTimedKindCount = 5;

// "step", "linear", "smooth", "ramp", "spline".
std::string_view TimedKindName(ETimedKind kind);
std::optional<ETimedKind> TimedKindFromName(std::string_view name);
// The next kind in the order above, after Spline Step again.
ETimedKind NextTimedKind(ETimedKind kind);

struct STimedKey
{
    double time = 0.0;
    Orka::Math::TVector3<float> value;
    ETimedKind kind = ETimedKind::Linear;

    bool operator==(const STimedKey&) const = default;
};

// The value of keys sorted by time (equal times allowed) at a time. No keys:
// (0, 0, 0); before the first key the first key's value, from the last key
// on the last key's value. Between keys i and i + 1 key i's kind decides.
Orka::Math::TVector3<float> EvaluateTimedKeys(const std::vector<STimedKey>& keys, double time);

} // namespace Lumo
