/*
 * Translates measurement records to and from the JSON of a study's annotations document. One table
 * ties a kind to its stored key and point count, and the key, count and completeness functions all
 * answer from it. Reading checks an entry field by field into a local record and hands it over
 * once everything has passed; writing does no checking of its own. The document functions apply
 * the single-entry ones across the list.
 */
#include "reading/Measurement.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace velk {
namespace {

struct KindRow {
    MeasurementKind kind;
    std::string_view key;
    int points;
};

// MeasurementKind::None has no row, so a lookup for it finds nothing and callers fall back to
// "none" or 0 points. The keys are what stored files hold: change one and entries saved under the
// old key no longer load.
constexpr std::array<KindRow, 5> kKinds{{
    {MeasurementKind::Length, "length", 2},
    {MeasurementKind::Angle, "angle", 3},
    {MeasurementKind::Probe, "probe", 1},
    {MeasurementKind::RectangleRoi, "rectangleRoi", 2},
    {MeasurementKind::EllipseRoi, "ellipseRoi", 2},
}};

const KindRow* RowOf(MeasurementKind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

std::optional<MeasurementKind> KindForKey(const std::string& key) {
    for (const KindRow& row : kKinds)
        if (row.key == key) return row.kind;
    return std::nullopt;
}

// Low 32 bits of any JSON integer, signed or unsigned; 0 for every other value.
std::uint32_t IdFromJson(const nlohmann::json& value) {
    // Wider numbers wrap rather than fail: 4294967297 gives 1 and -1 gives 4294967295. A float
    // such as 2.0 is no JSON integer and gives 0.
    if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
    return 0;
}

double Length(const Vec3d& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

nlohmann::json ToJson(const Vec3d& v) {
    return Vec3ToJson(v[0], v[1], v[2]);
}

}  // namespace

std::string MeasurementKindKey(MeasurementKind kind) {
    const KindRow* row = RowOf(kind);
    return std::string(row ? row->key : "none");
}

int MeasurementPointCount(MeasurementKind kind) {
    const KindRow* row = RowOf(kind);
    return row ? row->points : 0;
}

bool IsMeasurementComplete(const Measurement& measurement) {
    const int needed = MeasurementPointCount(measurement.kind);
    // Surplus points do not count against a measurement, so a length with three points is
    // complete. The needed > 0 test keeps a kind without a row from passing with an empty list.
    return needed > 0 && measurement.points.size() >= static_cast<std::size_t>(needed);
}

bool MeasurementFromJson(const nlohmann::json& value, Measurement& out) {
    if (!value.is_object()) return false;
    const auto tool = value.find("tool");
    if (tool == value.end() || !tool->is_string()) return false;
    const auto kind = KindForKey(tool->get<std::string>());
    if (!kind) return false;

    Measurement read;
    read.kind = *kind;
    // A missing id is no reason to reject the entry; it stays 0, which MendMeasurementIds later
    // replaces.
    if (const auto id = value.find("id"); id != value.end()) read.id = IdFromJson(*id);

    const auto points = value.find("points");
    if (points == value.end() || !points->is_array()) return false;
    for (const auto& element : *points) {
        Vec3d point{};
        // One malformed point rejects the whole entry, since dropping it would shift the meaning
        // of the points after it.
        if (!Vec3FromJson(element, point)) return false;
        read.points.push_back(point);
    }
    if (!IsMeasurementComplete(read)) return false;

    const auto normal = value.find("planeNormal");
    if (normal == value.end() || !Vec3FromJson(*normal, read.planeNormal)) return false;
    // The result is ignored on purpose of the rule below: a missing or malformed axis stays all
    // zero, which a length, angle or probe may have but a region may not.
    if (const auto axis = value.find("planeAxisX"); axis != value.end())
        Vec3FromJson(*axis, read.planeAxisX);
    if (const auto axis = value.find("planeAxisY"); axis != value.end())
        Vec3FromJson(*axis, read.planeAxisY);

    // A region spans its two in-plane axes, so it cannot stand without both.
    const bool region =
        read.kind == MeasurementKind::RectangleRoi || read.kind == MeasurementKind::EllipseRoi;
    if (region && (Length(read.planeAxisX) <= 1e-8 || Length(read.planeAxisY) <= 1e-8))
        return false;

    out = std::move(read);
    return true;
}

nlohmann::json MeasurementToJson(const Measurement& measurement) {
    nlohmann::json points = nlohmann::json::array();
    for (const Vec3d& point : measurement.points) points.push_back(ToJson(point));
    // The id goes out as a signed number, so 4294967295 is stored as -1; IdFromJson takes the low
    // 32 bits and gets 4294967295 back.
    return {
        {"id", static_cast<std::int32_t>(measurement.id)},
        {"planeAxisX", ToJson(measurement.planeAxisX)},
        {"planeAxisY", ToJson(measurement.planeAxisY)},
        {"planeNormal", ToJson(measurement.planeNormal)},
        {"points", std::move(points)},
        {"tool", MeasurementKindKey(measurement.kind)},
    };
}

std::vector<Measurement> MeasurementsFromJson(const nlohmann::json& document) {
    std::vector<Measurement> measurements;
    if (!document.is_object()) return measurements;
    const auto annotations = document.find("annotations");
    if (annotations == document.end() || !annotations->is_array()) return measurements;
    for (const auto& entry : *annotations) {
        Measurement measurement;
        // A rejected entry is skipped and the rest still load. Saving the resulting list writes
        // the file without it.
        if (MeasurementFromJson(entry, measurement)) measurements.push_back(std::move(measurement));
    }
    return measurements;
}

nlohmann::json MeasurementsDocumentToJson(const std::vector<Measurement>& measurements) {
    nlohmann::json annotations = nlohmann::json::array();
    for (const Measurement& measurement : measurements)
        annotations.push_back(MeasurementToJson(measurement));
    // MeasurementsFromJson does not look at the version, so raising it alone changes nothing for
    // reading.
    return {{"annotations", std::move(annotations)}, {"version", 1}};
}

}  // namespace velk
