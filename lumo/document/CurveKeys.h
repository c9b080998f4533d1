#pragma once
// The value of a curve's keys at a time: the window [start, end] is cut into
// as many equal segments as there are keys, segment i runs from key i to key
// i + 1, and each key fraction in [0, 1] maps to [-scale, scale] (the second
// component negated, so a key higher up in the editor gives a larger value).

#include "orka/math/Vector3.h"

#include <vector>

namespace Lumo
{

// No keys: (0, 0, 0). One key: that key as stored, unscaled. Two or more:
// before the window (and for a time or window that gives no position) the
// first key, from the start of the last segment on the last key, both scaled
// like every other value.
Orka::Math::TVector3<float> EvaluateCurveKeys(const std::vector<Orka::Math::TVector3<float>>& keys,
                                              double start, double end, float scale, double time);

} // namespace Lumo
