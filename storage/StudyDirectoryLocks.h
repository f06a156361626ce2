#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/ExclusiveLockFile.h"

namespace velk {

// The archive lock files (".lock") directly inside one study directory, all held at once so
// that the directory can be removed without pulling it from under a writer.
class StudyDirectoryLocks {
public:
    // Nothing when a writer holds any of them; never creates a lock file.
    static std::optional<StudyDirectoryLocks> TryHoldAll(const std::filesystem::path& studyDir);

private:
    std::vector<ExclusiveLockFile> locks_;
};

}  // namespace velk
