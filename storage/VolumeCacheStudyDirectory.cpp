/*
 * Joins the cache root, the scope as given and a directory name derived from the UID; the scope
 * must be relative, since an absolute one would replace the root.
 */
#include "storage/VolumeCacheStudyDirectory.h"

#include "storage/StudyArchiveDirectoryName.h"

namespace velk {

std::filesystem::path VolumeCacheStudyDirectory(const std::filesystem::path& cacheRoot,
                                                std::string_view storageScope,
                                                std::string_view studyInstanceUID) {
    return cacheRoot / std::filesystem::path(storageScope) /
           StudyArchiveDirectoryName(studyInstanceUID);
}

}  // namespace velk
