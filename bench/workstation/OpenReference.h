#pragma once

#include <functional>
#include <vector>

#include "BenchMedian.h"
#include "EventLoopWait.h"

namespace velk::bench {

// How long the window rests before each of its timed opens.
inline constexpr int kOpenPauseMs = 1500;

// The engine's time for the work of an open, measured as the window's open is: one warm-up
// (the page cache warm for both), then three runs, each after the same rest the window gets
// before its open, and their median. A run straight after another finds the processor and its
// caches hotter than an open after an idle moment, by about a tenth here; and the window's
// figure is one open, or the median of several, never the best of them.
inline double OpenReferenceMs(const std::function<double()>& run) {
    run();
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        WaitMs(kOpenPauseMs);
        times.push_back(run());
    }
    return MedianOf(times);
}

}  // namespace velk::bench
