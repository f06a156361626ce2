#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/OrthancSeriesSummary.h"
#include "viewer/study/OrthancImageLoadResult.h"

namespace velk {

// Refuses an instance id that would not be one plain file name in the staging directory
// (separators, "..", control characters, anything outside [A-Za-z0-9_-], too long) with
// std::runtime_error; the server's text is quoted with unprintable bytes escaped.
void RequireSafeInstanceFileName(std::string_view instanceId);

// Writes staging/<id>.dcm (0600, truncating) and returns its path; std::runtime_error
// "Cannot create temporary DICOM file: " or "Cannot write temporary DICOM file: " + path,
// then ": " and the system's words for the cause.
std::filesystem::path WriteTemporaryDicomFile(const std::filesystem::path& staging,
                                              std::string_view instanceId, const std::uint8_t* data,
                                              std::size_t size);

// What both transfers' sinks share for one load: each instance goes to its own file as it
// arrives, and only the paths stay in memory.
struct InstanceSinkContext {
    std::filesystem::path staging;
    std::vector<std::string> files;
    LoadProgressCallback progress;
    OrthancSeriesSummary series;
    // Told the id of each instance whose file has been written whole.
    std::function<void(const std::string&)> staged{};
};

// Writes one instance, lists its file and reports "Downloading DICOM instances" (done, total).
void StoreDownloadedInstance(InstanceSinkContext& context, const std::string& instanceId,
                             const std::uint8_t* data, std::size_t size, std::uint64_t done,
                             std::uint64_t total);

}  // namespace velk
