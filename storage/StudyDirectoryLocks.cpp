/*
 * Collects the lock of each regular ".lock" file in a study directory and gives up at the first
 * busy one.
 */
#include "storage/StudyDirectoryLocks.h"

#include <system_error>

namespace velk {

std::optional<StudyDirectoryLocks> StudyDirectoryLocks::TryHoldAll(
    const std::filesystem::path& studyDir) {
    namespace fs = std::filesystem;
    StudyDirectoryLocks held;
    std::error_code ec;
    fs::directory_iterator it(studyDir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        // Directories and links are passed over even when their name ends in ".lock".
        if (it->path().extension() != ".lock" || it->is_symlink(entryError) ||
            !it->is_regular_file(entryError)) {
            continue;
        }
        ExclusiveLockFile lock(it->path(), ExclusiveLockFile::Open::ExistingOnly);
        // Returning destroys held, so the locks gathered so far go with it.
        if (lock.state() == ExclusiveLockFile::State::Busy) return std::nullopt;
        if (lock.held()) held.locks_.push_back(std::move(lock));
    }
    return held;
}

}  // namespace velk
