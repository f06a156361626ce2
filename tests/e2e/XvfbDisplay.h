#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "harness/ChildProcess.h"

namespace velk::test {

// A private X server (no TCP) on a display number it picks itself; stopped by its PID.
class XvfbDisplay {
public:
    static constexpr int kWidth = 1440;
    static constexpr int kHeight = 900;

    // The screen is width x height pixels, 24 bits deep.
    explicit XvfbDisplay(const std::filesystem::path& folder, int width = kWidth,
                         int height = kHeight);

    // ":<number>", for DISPLAY.
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string name_;
};

}  // namespace velk::test
