#pragma once

#include <filesystem>
#include <string_view>

namespace velk {

// cache root / storage scope / the study's directory name. The UID comes from the server, so
// it is made one safe directory name: it can never point outside the scope's folder, while
// ordinary DICOM UIDs come out unchanged.
std::filesystem::path VolumeCacheStudyDirectory(const std::filesystem::path& cacheRoot,
                                                std::string_view storageScope,
                                                std::string_view studyInstanceUID);

}  // namespace velk
