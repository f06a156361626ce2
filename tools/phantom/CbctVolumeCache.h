#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/phantom/CbctPhantom.h"

namespace velk::phantom {

// Writes the volume of the CBCT spec (int16 Hounsfield values, its geometry) as the study's
// volume cache into dir; returns the manifest.
nlohmann::json WriteCbctVolumeCache(const std::filesystem::path& dir, const CbctSpec& spec,
                                    const std::string& studyInstanceUID, int slicesPerChunk = 32);

}  // namespace velk::phantom
