#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "core/LogSink.h"

namespace velk {

// Appends lines to one file, buffered; a file that cannot be opened makes every call a no-op.
class FileSink final : public ILogSink {
public:
    explicit FileSink(std::string path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::string_view line) override;
    void Flush() override;

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

}  // namespace velk
