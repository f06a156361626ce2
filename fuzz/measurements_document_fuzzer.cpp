// The per-study measurements document. Input: the file's text. Every entry read must be complete
// and usable, the mended ids unique and not 0, and what is written must read back as the same list.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "FuzzExpect.h"
#include "FuzzInputParts.h"
#include "reading/MeasurementStore.h"

namespace {

using velk::fuzz::FuzzExpect;

double Length(const velk::Vec3d& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void ExpectUsable(const velk::Measurement& m) {
    FuzzExpect(velk::IsMeasurementComplete(m), "a read entry has the points its kind needs");
    FuzzExpect(velk::MeasurementKindKey(m.kind) != "none", "a read entry has a measuring kind");
    const bool region = m.kind == velk::MeasurementKind::RectangleRoi ||
                        m.kind == velk::MeasurementKind::EllipseRoi;
    // Only the two region kinds need axes. The comparison is false for a NaN length too, so an
    // axis with a NaN component fails just as a zero one does.
    FuzzExpect(!region || (Length(m.planeAxisX) > 1e-8 && Length(m.planeAxisY) > 1e-8),
               "a read region has both in-plane axes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The false turns exceptions off: text that is not JSON comes back as a discarded value and
    // ends the run quietly.
    const auto document = nlohmann::json::parse(velk::fuzz::AsText(data, size), nullptr, false);
    if (document.is_discarded()) return 0;

    auto measurements = velk::MeasurementsFromJson(document);
    // Checked before the ids are mended, so this covers what the reader itself lets through.
    for (const velk::Measurement& m : measurements) ExpectUsable(m);

    std::uint32_t nextId = 1;
    // The counter goes through both calls in this order: mending starts from the value that
    // advancing past the list's ids left in nextId.
    velk::AdvanceNextMeasurementId(measurements, nextId);
    velk::MendMeasurementIds(measurements, nextId);
    std::unordered_set<std::uint32_t> ids;
    for (const velk::Measurement& m : measurements) {
        FuzzExpect(m.id != 0, "a mended id is not 0");
        // insert reports false in second when the id is already in the set, which is how a
        // duplicate shows.
        FuzzExpect(ids.insert(m.id).second, "mended ids are unique");
    }

    const std::string written = velk::MeasurementsDocumentToJson(measurements).dump(2);
    const auto reread = nlohmann::json::parse(written, nullptr, false);
    FuzzExpect(!reread.is_discarded(), "a written document parses");
    // The reread list is compared as it comes, with no second mending, so the round trip alone
    // must preserve it.
    FuzzExpect(velk::MeasurementsFromJson(reread) == measurements,
               "a written list reads back as the same list");
    // Both texts come from the same unchanged list, so a difference can only arise in the writing.
    FuzzExpect(velk::MeasurementsDocumentToJson(measurements).dump(2) == written,
               "writing is deterministic");
    return 0;
}
