#pragma once
// The median of a set of timings, the figure the paired benchmarks report so
// that a few frames slowed by the machine's other work do not move it.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace PyreBench
{

// 0 for an empty set; the upper middle value for an even count.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace PyreBench
