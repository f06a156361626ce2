/*
 * Starts Xvfb and holds the constructor until the server has reported its display number, so a
 * finished object has a usable Name(). If the server exits early or stays silent for 20 seconds,
 * the constructor throws with the log as the reason.
 */
#include "XvfbDisplay.h"

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

namespace velk::test {

XvfbDisplay::XvfbDisplay(const std::filesystem::path& folder, int width, int height) {
    std::filesystem::create_directories(folder);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd 1: the server writes the display number it chose into its log.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen,
                                 "-nolisten", "tcp"},
        folder / "xvfb.log");
    // The closing newline is required so that a half-written number is not taken: "1" does not
    // match yet, "12\n" gives ":12".
    const std::regex numberLine(R"((?:^|\n)(\d+)\n)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string log = process_->LogText();
        if (std::regex_search(log, match, numberLine)) {
            name_ = ":" + match[1].str();
            return;
        }
        if (!process_->Running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("Xvfb did not start:\n" + process_->LogText());
}

}  // namespace velk::test
