/*
 * Stamps a study directory with the current time, so that the cache policy, which goes by
 * last-write time, sees it as recently used.
 */
#include "storage/TouchViewerCacheStudy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "storage/ViewerStorageScope.h"

namespace velk {

void TouchViewerCacheStudy(const std::filesystem::path& cacheRoot, const QString& scope,
                           const QString& studyDirectoryName) {
    // The name must be a single path component, so the joined path stays directly below the scoped
    // root.
    const QString name = studyDirectoryName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        throw std::invalid_argument("Invalid viewer cache study directory");
    }
    const std::filesystem::path dir =
        ResolveScopedCacheRoot(cacheRoot, scope) / name.toUtf8().toStdString();
    struct stat info {};
    // lstat does not follow links, so a link to a directory is refused too.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw std::runtime_error("Viewer cache study directory is unavailable");
    }
    // The first element, the access time, is left as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::utimensat(AT_FDCWD, dir.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("Unable to update viewer cache access time");
    }
}

}  // namespace velk
