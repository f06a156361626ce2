#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "storage/StudyArchiveRequest.h"

namespace velk {

// The archived instance files, in manifest order, of a complete and verified archive that
// holds exactly the request's series; an empty list otherwise. Takes no lock, never throws.
std::vector<std::string> FindReusableStudyArchive(const std::filesystem::path& finalDirectory,
                                                  const StudyArchiveRequest& request);

}  // namespace velk
