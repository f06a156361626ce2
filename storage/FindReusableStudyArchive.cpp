/*
 * Validates the request before any lookup and treats an invalid one as having no reusable archive,
 * so the caller gets an empty list instead of an exception.
 */
#include "storage/FindReusableStudyArchive.h"

#include "storage/StudyArchiveManifest.h"

namespace velk {

std::vector<std::string> FindReusableStudyArchive(const std::filesystem::path& finalDirectory,
                                                  const StudyArchiveRequest& request) {
    try {
        ValidateStudyArchiveRequest(request);
    } catch (...) {
        return {};
    }
    return LoadCompletedStudyArchive(finalDirectory, request.studyInstanceUID,
                                     request.seriesInstanceUID, request.instanceIds);
}

}  // namespace velk
