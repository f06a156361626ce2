#include "storage/StudyArchiveSiblings.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "core/ExclusiveLockFile.h"
#include "storage/FlushToDisk.h"
#include "storage/StudyArchiveManifest.h"

namespace velk {

namespace {

std::atomic<std::uint64_t> siblingCount{0};

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name is ours when it is the final name, an infix, an optionally negative number, "-"
// and a number; other directories that merely share the prefix are left alone.
bool IsSiblingName(std::string_view name, std::string_view finalName, std::string_view infix) {
    if (!name.starts_with(finalName) || !name.substr(finalName.size()).starts_with(infix)) {
        return false;
    }
    std::string_view rest = name.substr(finalName.size() + infix.size());
    if (rest.starts_with('-')) rest.remove_prefix(1);
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && IsDigits(rest.substr(0, dash)) &&
           IsDigits(rest.substr(dash + 1));
}

bool HasAbandonedSiblings(const std::filesystem::path& finalDir) {
    const std::string finalName = finalDir.filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(finalDir.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSiblingName(name, finalName, kStagingInfix) ||
            IsSiblingName(name, finalName, kReplacedInfix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path MakeUniqueSiblingPath(const std::filesystem::path& finalDir,
                                            std::string_view infix) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::uint64_t count = siblingCount.fetch_add(1);
    std::string name = finalDir.filename().string();
    name.append(infix);
    name += std::to_string(nanoseconds) + "-" + std::to_string(count);
    return finalDir.parent_path() / name;
}

void RecoverAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir,
                                          const std::string& studyInstanceUID) {
    namespace fs = std::filesystem;
    const std::string finalName = finalDir.filename().string();
    std::vector<fs::path> staged;
    std::vector<fs::path> replaced;
    std::error_code ec;
    fs::directory_iterator it(finalDir.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSiblingName(name, finalName, kStagingInfix)) staged.push_back(it->path());
        if (IsSiblingName(name, finalName, kReplacedInfix)) replaced.push_back(it->path());
    }
    for (const fs::path& path : staged) fs::remove_all(path, ec);
    // A writer killed between moving the old archive aside and moving the new one in left no
    // archive: the aside copy is then the study's only one and goes back unless it is damaged.
    // While the final directory's state is unknown, no aside copy is touched.
    struct stat info {};
    const int finalError = ::lstat(finalDir.c_str(), &info) == 0 ? 0 : errno;
    if (finalError != 0 && finalError != ENOENT) return;
    bool finalMissing = finalError == ENOENT;
    for (const fs::path& path : replaced) {
        if (finalMissing &&
            !LoadCompletedStudyArchive(path, studyInstanceUID, {}, std::nullopt).empty()) {
            // Kept under its aside name when it cannot go back: it is still the only copy.
            if (std::rename(path.c_str(), finalDir.c_str()) == 0) {
                FlushToDisk(finalDir.parent_path());
                finalMissing = false;
            }
            continue;
        }
        fs::remove_all(path, ec);
    }
}

void TidyAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir,
                                       const std::string& studyInstanceUID) {
    try {
        if (!HasAbandonedSiblings(finalDir)) return;
        std::filesystem::path lockFile = finalDir;
        lockFile += ".lock";
        // A writer that holds the lock owns its siblings; the next open tidies instead.
        const ExclusiveLockFile lock(lockFile, ExclusiveLockFile::Open::ExistingOnly);
        if (lock.held()) RecoverAbandonedStudyArchiveSiblings(finalDir, studyInstanceUID);
    } catch (...) {
        // Tidying is a courtesy to the disk; the reused archive is whole either way.
    }
}

}  // namespace velk
