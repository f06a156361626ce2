#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reading/Measurement.h"

namespace velk {

// profile/measurements/S.json; empty when the profile or the sanitised UID is empty.
std::filesystem::path MeasurementsFilePath(const std::filesystem::path& profile,
                                           const std::string& uid);

// Raises nextId past every id of the list, compared as signed 32-bit numbers so that an id of
// 2147483647 or more never raises it; never lowers it.
void AdvanceNextMeasurementId(const std::vector<Measurement>& measurements, std::uint32_t& nextId);

// Gives each entry whose id is 0 or taken by an earlier entry a fresh id from nextId, skipping
// 0 and the ids that stay, so selection and deletion by id find exactly one measurement.
void MendMeasurementIds(std::vector<Measurement>& measurements, std::uint32_t& nextId);

// The study's stored list with the counter advanced and the ids mended; empty when there is no
// file, and empty after moving aside a file that cannot be opened or parsed.
std::vector<Measurement> LoadMeasurements(const std::filesystem::path& profile,
                                          const std::string& uid, std::uint32_t& nextId);

// Rewrites the study's file from the whole list; an empty list removes the file instead (a failed
// or pointless removal is ignored). False when a non-empty list could not be written.
bool SaveMeasurements(const std::filesystem::path& profile, const std::string& uid,
                      const std::vector<Measurement>& measurements);

}  // namespace velk
