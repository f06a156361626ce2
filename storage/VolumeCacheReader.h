#pragma once

#include <filesystem>
#include <string_view>

#include "storage/CacheLoadResult.h"
#include "storage/ReaderOptions.h"

namespace velk {

// Turns one study's cache directory into a decoded volume or a coded LoadError; never throws
// for anything the cache directory holds.
class VolumeCacheReader {
public:
    VolumeCacheReader(std::filesystem::path schemaPath, ReaderOptions options);

    CacheLoadResult Load(const std::filesystem::path& studyDir,
                         std::string_view requestedStudyInstanceUID) const;

private:
    std::filesystem::path schemaPath_;
    ReaderOptions options_;
};

}  // namespace velk
