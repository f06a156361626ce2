#pragma once

#include <cstdint>
#include <filesystem>

#include "core/ExclusiveLockFile.h"

namespace velk {

// The exclusive lock file beside one archive, waited for in 10 ms steps until the timeout.
// Writers in this and in other processes exclude each other; the file is never deleted.
class StudyArchiveLock {
public:
    StudyArchiveLock(std::filesystem::path lockFile, std::int64_t timeoutMs);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    ExclusiveLockFile file_;
};

}  // namespace velk
