#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/phantom/CbctPhantom.h"

namespace velk::phantom {

struct WrittenSeries {
    std::string seriesInstanceUID;
    std::string seriesDescription;
    CbctSpec spec;  // the geometry this series was written with
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;  // slices in ascending order, the scout excluded
};

struct WrittenStudy {
    std::string studyInstanceUID;
    std::vector<WrittenSeries> series;
    std::optional<std::filesystem::path> scout;  // in the first series' folder
};

// Writes one file per slice into dir/series<N>/ (N = the series number).
WrittenStudy WriteCbctStudy(const std::filesystem::path& dir, const CbctSpec& spec);

}  // namespace velk::phantom
