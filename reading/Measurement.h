#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reading/Vec3Json.h"

namespace velk {

enum class MeasurementKind : std::int32_t {
    None = 0,
    Length = 1,
    Angle = 2,
    Probe = 3,
    RectangleRoi = 4,
    EllipseRoi = 5,
};

// One measurement in world millimetres; the empty record (id 0, kind None) stands for no draft.
struct Measurement {
    std::uint32_t id = 0;  // 0 for a draft
    MeasurementKind kind = MeasurementKind::None;
    std::vector<Vec3d> points;  // in the order they were placed
    Vec3d planeNormal{};
    Vec3d planeAxisX{};
    Vec3d planeAxisY{};

    bool operator==(const Measurement&) const = default;
};

// "length", "angle", "probe", "rectangleRoi", "ellipseRoi"; "none" for None and any other value.
std::string MeasurementKindKey(MeasurementKind kind);

// The number of points that completes kind; 0 for None and any value outside the five kinds.
int MeasurementPointCount(MeasurementKind kind);

// At least as many points as the kind needs; never for None or an unknown kind.
bool IsMeasurementComplete(const Measurement& measurement);

// False, with out untouched, when value breaks any read rule of a stored entry.
bool MeasurementFromJson(const nlohmann::json& value, Measurement& out);
nlohmann::json MeasurementToJson(const Measurement& measurement);

// The accepted entries of the "annotations" array in file order; empty for any other document.
std::vector<Measurement> MeasurementsFromJson(const nlohmann::json& document);
nlohmann::json MeasurementsDocumentToJson(const std::vector<Measurement>& measurements);

}  // namespace velk
