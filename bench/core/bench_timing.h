/*
 * Times a call on a clock that never goes back, and takes the median of such times.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace vexilo::bench {

using Clock = std::chrono::steady_clock;

template <typename F>
double millisecondsOf(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Must not be given an empty vector; {9, 2, 5} gives 5, the sorted middle.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace vexilo::bench
