/*
 * Keeps a study's measurements in one JSON file and makes their ids usable after loading. Loading
 * reads the file, raises the caller's id counter past the stored ids and then mends missing or
 * repeated ones. Saving replaces the whole file, so the caller passes the full list each time.
 */
#include "reading/MeasurementStore.h"

#include <unordered_set>

#include "reading/ProfileStore.h"
#include "reading/UnreadableStore.h"

namespace velk {

std::filesystem::path MeasurementsFilePath(const std::filesystem::path& profile,
                                           const std::string& uid) {
    return PerStudyFilePath(profile, "measurements", uid, ".json");
}

void AdvanceNextMeasurementId(const std::vector<Measurement>& measurements, std::uint32_t& nextId) {
    for (const Measurement& measurement : measurements) {
        const auto candidate = static_cast<std::int32_t>(measurement.id + 1u);
        if (candidate > static_cast<std::int32_t>(nextId))
            nextId = static_cast<std::uint32_t>(candidate);
    }
}

void MendMeasurementIds(std::vector<Measurement>& measurements, std::uint32_t& nextId) {
    std::unordered_set<std::uint32_t> kept;
    std::vector<bool> needsFreshId(measurements.size(), false);
    // The first pass settles which ids stay before any new one is given out. With ids 0 and 1 and
    // nextId 1, a single pass would give the first entry 1 and clash with the second; here it gets
    // 2 and nextId ends at 3.
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const std::uint32_t id = measurements[i].id;
        needsFreshId[i] = id == 0 || !kept.insert(id).second;
    }
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        if (!needsFreshId[i]) continue;
        while (nextId == 0 || kept.contains(nextId)) ++nextId;
        measurements[i].id = nextId;
        kept.insert(nextId++);
    }
}

std::vector<Measurement> LoadMeasurements(const std::filesystem::path& profile,
                                          const std::string& uid, std::uint32_t& nextId) {
    std::vector<Measurement> measurements;
    if (const auto document = ReadStoreOrMoveAside(MeasurementsFilePath(profile, uid)))
        measurements = MeasurementsFromJson(*document);
    // Advancing comes first so that fresh ids normally start above the stored ones, and the
    // caller's counter is ready for the next new measurement.
    AdvanceNextMeasurementId(measurements, nextId);
    MendMeasurementIds(measurements, nextId);
    return measurements;
}

bool SaveMeasurements(const std::filesystem::path& profile, const std::string& uid,
                      const std::vector<Measurement>& measurements) {
    const std::filesystem::path path = MeasurementsFilePath(profile, uid);
    if (!measurements.empty()) return WriteJsonFile(path, MeasurementsDocumentToJson(measurements));
    std::error_code ec;
    // An empty path makes an empty list succeed with nothing to do, whereas a non-empty list fails
    // in WriteJsonFile.
    if (!path.empty()) std::filesystem::remove(path, ec);
    return true;
}

}  // namespace velk
