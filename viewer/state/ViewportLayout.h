#pragma once

#include "viewer/mpr/MprPlane.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velk {

// How the viewport grid arranges the four viewports around its primary one.
enum class ViewportLayout : std::int32_t {
    Quad = 0,
    Single = 1,
    SideBySide = 2,
    PrimaryPlusThree = 3,
};

// The four viewports: the three MPR views, numbered as their planes, and the 3D panel.
enum class ViewportSlot : std::int32_t {
    Axial = 0,
    Coronal = 1,
    Sagittal = 2,
    Volume3D = 3,
};

inline constexpr std::array<ViewportSlot, 4> kViewportSlots{
    ViewportSlot::Axial, ViewportSlot::Coronal, ViewportSlot::Sagittal, ViewportSlot::Volume3D};

// The slot's index into per-slot arrays; a value outside the four counts as axial.
int ViewportSlotIndex(ViewportSlot slot);

// The slot of a plane's view, and the plane of a slot (any slot but the views' gives axial).
ViewportSlot ViewportSlotOf(MprPlane plane);
MprPlane MprPlaneOf(ViewportSlot slot);

// The short label of the status texts: "2x2", "1x1", "1x2", "1+3"; "2x2" for any other value.
std::string_view ViewportLayoutLabel(ViewportLayout layout);

}  // namespace velk
