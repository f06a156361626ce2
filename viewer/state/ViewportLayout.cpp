/*
 * Converts between slots, planes, indices and labels, with a default for values that have no
 * counterpart.
 */
#include "viewer/state/ViewportLayout.h"

namespace velk {

int ViewportSlotIndex(ViewportSlot slot) {
    const int index = static_cast<int>(slot);
    return index >= 0 && index < static_cast<int>(kViewportSlots.size()) ? index : 0;
}

ViewportSlot ViewportSlotOf(MprPlane plane) {
    // The cast holds only while MprPlaneIndex numbers the planes as the slots do: axial 0, coronal
    // 1, sagittal 2.
    return static_cast<ViewportSlot>(MprPlaneIndex(plane));
}

MprPlane MprPlaneOf(ViewportSlot slot) {
    switch (slot) {
        case ViewportSlot::Coronal:
            return MprPlane::Coronal;
        case ViewportSlot::Sagittal:
            return MprPlane::Sagittal;
        // Volume3D lands here as well, so going from slot to plane and back turns 3 into 0.
        default:
            return MprPlane::Axial;
    }
}

std::string_view ViewportLayoutLabel(ViewportLayout layout) {
    switch (layout) {
        case ViewportLayout::Single:
            return "1x1";
        case ViewportLayout::SideBySide:
            return "1x2";
        case ViewportLayout::PrimaryPlusThree:
            return "1+3";
        default:
            return "2x2";
    }
}

}  // namespace velk
