/*
 * Locates the volume cache manifest schema in the source tree and captures log output for tests.
 * Logger passes lines to the one CapturedLog, which copies them under a mutex. Tests read them
 * back parsed, and parsing throws if a line is not JSON.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/Logger.h"

namespace velk::test {

inline std::filesystem::path ManifestSchemaPath() {
    return std::filesystem::path(VELK_SOURCE_DIR) / "resources/contracts" /
           "volume-cache-manifest.v1.0.json";
}

// Collects every log line of the process; tests clear it first and read it as JSON.
class CapturedLog : public ILogSink {
public:
    // The static initializer registers the sink once, on the first call, so lines logged before
    // that are not captured.
    static CapturedLog& Instance() {
        static const std::shared_ptr<CapturedLog> sink = [] {
            auto made = std::make_shared<CapturedLog>();
            Logger::Instance().AddSink(made);
            return made;
        }();
        return *sink;
    }
    void Write(std::string_view line) override {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    void Flush() override {}
    void Clear() {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }
    std::vector<nlohmann::json> Lines() {
        const std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> parsed;
        for (const std::string& line : lines_) parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    }
    // Takes no lock itself: Lines locks mutex_, which cannot be locked twice by one thread.
    std::vector<std::string> Messages() {
        std::vector<std::string> messages;
        for (const auto& line : Lines()) messages.push_back(line["message"].get<std::string>());
        return messages;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace velk::test
