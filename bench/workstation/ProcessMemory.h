#pragma once

#include <fstream>
#include <string>

namespace velk::bench {

// A "VmRSS:"-style figure of /proc/self/status in KiB; -1 where it is missing.
inline long StatusKib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Lets the peak resident size (VmHWM) start again from the current size.
inline void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace velk::bench
