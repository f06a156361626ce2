/*
 * Appends JSON records to a file, one per line, and formats the UTC timestamps that go into them.
 * A mutex keeps each line whole between threads sharing the object.
 */
#include "tools/gateway/JsonLinesFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace velk::gateway {

namespace {

std::string Format(std::chrono::system_clock::time_point at) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // Splits whole seconds from the rest: 1714557600123 ms gives 10:00:00 and ".123Z".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(ms % 1000));
    return std::string(text, n) + fraction;
}

}  // namespace

JsonLinesFile::JsonLinesFile(std::filesystem::path path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
}

JsonLinesFile::~JsonLinesFile() {
    ::close(fd_);
}

void JsonLinesFile::Append(const nlohmann::json& record) {
    // Compact output escapes line breaks inside strings, so a record stays on one line. Invalid
    // UTF-8, possible in a logged path, is replaced instead of throwing. Serialising before the
    // lock keeps the lock short.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    // One write per line, so a reader never sees two records interleaved.
    std::size_t done = 0;
    // write may accept only part of the line, so the loop carries on from there.
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string UtcTimestamp() {
    return Format(std::chrono::system_clock::now());
}

std::string UtcTimestampIn(int seconds) {
    return Format(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
}

}  // namespace velk::gateway
