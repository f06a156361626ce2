#include "workstation/startup/PurgeStaleSessionWorkspaces.h"

#include "core/ExclusiveLockFile.h"
#include "workstation/startup/SessionWorkspaceNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <system_error>

namespace velk {

namespace {

constexpr std::time_t kStaleAfterSeconds = 24 * 60 * 60;

// A folder of ours that nobody has touched for a day; links, other users' folders and
// anything else are left alone.
bool IsOwnStaleFolder(const std::filesystem::path& path, std::time_t staleBefore) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return false;
    return S_ISDIR(entry.st_mode) && entry.st_uid == ::geteuid() &&
           entry.st_mtim.tv_sec < staleBefore;
}

}  // namespace

void PurgeStaleSessionWorkspaces(const std::filesystem::path& temporaryDirectory) {
    const std::time_t staleBefore = std::time(nullptr) - kStaleAfterSeconds;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(temporaryDirectory, error), end;
         !error && entries != end; entries.increment(error)) {
        const std::filesystem::path path = entries->path();
        if (!path.filename().string().starts_with(kSessionWorkspacePrefix)) continue;
        if (!IsOwnStaleFolder(path, staleBefore)) continue;
        // Held through the removal: a folder whose window still runs answers Busy and stays.
        const ExclusiveLockFile lock(path / kSessionWorkspaceLockName,
                                     ExclusiveLockFile::Open::ExistingOnly);
        if (lock.state() == ExclusiveLockFile::State::Busy ||
            lock.state() == ExclusiveLockFile::State::Failed) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

}  // namespace velk
