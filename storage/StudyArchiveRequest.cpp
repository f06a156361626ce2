/*
 * Decides which requests may become an archive and names the file of each instance. Ids end up as
 * file names, so they are held to a narrow set of characters and must be unique before any path is
 * built from them.
 */
#include "storage/StudyArchiveRequest.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace velk {

bool IsSafeInstanceIdentifier(std::string_view id) {
    // "." and ".." cannot pass: the full stop is not in the set.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char ch) {
        // Written as plain ranges because std::isalnum depends on the locale and is undefined for
        // negative char values. Separators and non-ASCII bytes fail.
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
               ch == '-' || ch == '_';
    });
}

void ValidateStudyArchiveRequest(const StudyArchiveRequest& request) {
    if (request.studyInstanceUID.empty()) {
        throw std::invalid_argument("Study archive requires a Study Instance UID");
    }
    if (request.seriesInstanceUID.empty()) {
        throw std::invalid_argument("Study archive requires a Series Instance UID");
    }
    if (request.instanceIds.empty()) {
        throw std::invalid_argument("Study archive requires at least one instance");
    }
    // The views point into the request's own strings, which outlive this set, so no id is copied.
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : request.instanceIds) {
        if (!IsSafeInstanceIdentifier(id)) {
            throw std::invalid_argument("Unsafe Orthanc instance identifier: " + id);
        }
        // Two equal ids would name the same file, and the manifest reader refuses an archive that
        // lists an id twice.
        if (!seen.insert(id).second) {
            throw std::invalid_argument("Duplicate Orthanc instance identifier: " + id);
        }
    }
}

// Does no checking of its own: the id must already have passed IsSafeInstanceIdentifier. "abc"
// gives "abc.dcm" in dir, but "../abc" would leave dir and "/abc" would replace it altogether.
std::filesystem::path StudyArchiveInstancePath(const std::filesystem::path& dir,
                                               std::string_view id) {
    return dir / (std::string(id) + ".dcm");
}

}  // namespace velk
