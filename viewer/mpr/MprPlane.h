#pragma once

#include <array>

namespace velk {

// The three MPR planes; the value indexes the views, overlays and plane bases everywhere.
enum class MprPlane {
    Axial = 0,
    Coronal = 1,
    Sagittal = 2,
};

inline constexpr std::array<MprPlane, 3> kMprPlanes{MprPlane::Axial, MprPlane::Coronal,
                                                    MprPlane::Sagittal};

// The plane's index into per-plane arrays; a value outside the three counts as axial.
constexpr int MprPlaneIndex(MprPlane plane) {
    return plane == MprPlane::Coronal || plane == MprPlane::Sagittal ? static_cast<int>(plane) : 0;
}

}  // namespace velk
