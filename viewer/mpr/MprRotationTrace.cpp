/*
 * Turns one rotation step of the plane guides into named text fields for the log, setting the axes
 * held in the state beside those the views currently show. For each plane it adds the stored and
 * live vectors and the angle between them, then come the guides' angles in the axial view and the
 * crosshair. The state is only read. With the switch off, a step ends at one test and no field is
 * built.
 */
#include "viewer/mpr/MprRotationTrace.h"

#include "core/Logger.h"
#include "viewer/mpr/MprLineDirection.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace velk {
namespace {

using img::Vec3;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Fixed notation whatever the process locale, as "%.*f" gives it in the C locale.
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // A value too long for the 64 characters makes the conversion fail and comes out as "nan" too.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("nan");
}

std::string VectorText(const Vec3& v, int decimals) {
    return "[" + Fixed(v.x, decimals) + " " + Fixed(v.y, decimals) + " " + Fixed(v.z, decimals) +
           "]";
}

const char* TraceName(MprPlane plane) {
    switch (plane) {
        case MprPlane::Axial:
            return "axial";
        case MprPlane::Coronal:
            return "coronal";
        case MprPlane::Sagittal:
            return "sagittal";
    }
    return "?";
}

std::string GuideAngleText(const MprState& state, const PlaneBasis& axialAxes, MprPlane guide) {
    const MprLineDirection direction =
        MprLineDirectionInView(state.mprBasis(), MprPlane::Axial, axialAxes, guide);
    if (!direction.valid) {
        return "none";
    }
    // A line has no sign: fold the angle into [0, 180).
    double angle = std::atan2(direction.y, direction.x) * kDegreesPerRadian;
    // atan2 gives -180 to 180 and fmod keeps the sign, so a half turn is added before the second
    // fmod: -30 becomes 150, and 180 becomes 0.
    angle = std::fmod(angle, 180.0);
    angle = std::fmod(angle + 180.0, 180.0);
    return Fixed(angle, 2);
}

void AddPlaneFields(LogFields& fields, const MprState& state, MprPlane plane) {
    const std::string name = TraceName(plane);
    if (const auto stored = state.storedPlaneAxes(plane)) {
        fields[name + ".stored0"] = VectorText(stored->axisX, 4);
        fields[name + ".stored1"] = VectorText(stored->axisY, 4);
    }
    const img::SliceRenderer* renderer = state.view(plane);
    const auto live = renderer != nullptr ? renderer->navigator().currentPlane() : std::nullopt;
    // Without a live plane the live fields and the angle are left out; stored fields already added
    // stay.
    if (!live) {
        return;
    }
    const Vec3 live0 = NormalizeVec3(live->u());
    fields[name + ".live0"] = VectorText(live0, 4);
    fields[name + ".live1"] = VectorText(NormalizeVec3(live->v()), 4);
    fields[name + ".liveNormal"] = VectorText(NormalizeVec3(live->normal()), 4);
    // Without a valid basis the angle below is measured against a default vector, so read it
    // together with hasAxes.
    const Vec3 storedX =
        state.mprBasisValid() ? state.mprBasis()[MprPlaneIndex(plane)].axisX : Vec3{};
    // Rounding can put the dot product of two equal unit vectors just above 1, where acos gives
    // NaN; the clamp turns that into 0 degrees.
    const double cosine = std::clamp(img::dot(storedX, live0), -1.0, 1.0);
    fields[name + ".storedVsLiveDeg"] = Fixed(std::acos(cosine) * kDegreesPerRadian, 6);
}

}  // namespace

std::string MprRotationBasisText(const MprState& state) {
    const auto axialAxes = state.storedPlaneAxes(MprPlane::Axial);
    if (!axialAxes) {
        return "<no basis>";
    }
    return "coronal=" + GuideAngleText(state, *axialAxes, MprPlane::Coronal) +
           " sagittal=" + GuideAngleText(state, *axialAxes, MprPlane::Sagittal);
}

LogFields MprRotationTraceFields(const MprState& state, MprPlane source, double angle) {
    LogFields fields;
    fields["source"] = TraceName(source);
    fields["dragDeg"] = Fixed(angle * kDegreesPerRadian, 6);
    fields["hasAxes"] = state.mprBasisValid() ? "1" : "0";
    for (const MprPlane plane : kMprPlanes) {
        AddPlaneFields(fields, state, plane);
    }
    fields["axialGuideDeg"] = MprRotationBasisText(state);
    fields["focalPoint"] = VectorText(state.crosshair(), 3);
    return fields;
}

bool ReadMprTraceSwitch() {
    return qEnvironmentVariableIntValue("VELK_MPR_TRACE") != 0;
}

void TraceMprRotation(const MprState& state, MprPlane source, double angle) {
    // Initialised once per process, so changing the variable later does not switch a running trace
    // on or off.
    static const bool enabled = ReadMprTraceSwitch();
    if (!enabled) {
        return;
    }
    Logger::Instance().Info("MprRotation", "rotation step",
                            MprRotationTraceFields(state, source, angle));
}

}  // namespace velk
