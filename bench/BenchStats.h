#pragma once

// The order statistics the benchmarks report, one definition for all of them.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// The value at `fraction` (0 to 1) of the sorted samples, the nearest rank:
// 0.5 is the median, 1.0 the largest.
inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

inline double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}
