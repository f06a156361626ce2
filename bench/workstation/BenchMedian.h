/*
 * Sorts its own copy and gives the upper middle value, 0.0 when empty.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace velk::bench {

inline double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace velk::bench
