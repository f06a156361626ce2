#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

namespace velk::gateway {

// An append-only JSON-lines file (0600), one line per record, safe to share between threads.
class JsonLinesFile {
public:
    explicit JsonLinesFile(std::filesystem::path path);
    ~JsonLinesFile();
    JsonLinesFile(const JsonLinesFile&) = delete;
    JsonLinesFile& operator=(const JsonLinesFile&) = delete;

    void Append(const nlohmann::json& record);

private:
    std::mutex mutex_;
    int fd_ = -1;
};

// UTC time with milliseconds, ISO 8601 ("2024-05-01T10:00:00.123Z").
std::string UtcTimestamp();
std::string UtcTimestampIn(int seconds);

}  // namespace velk::gateway
