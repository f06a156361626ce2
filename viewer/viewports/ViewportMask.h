#pragma once

#include "viewer/state/ViewMode.h"

namespace velk {

// Which viewports a view mode uses, and whether the mode is MPR-only or 2D-only.
struct ViewportMask {
    bool axial = false;
    bool coronal = false;
    bool sagittal = false;
    bool volume3D = false;
    bool mprOnly = false;
    bool twoDOnly = false;
    bool operator==(const ViewportMask&) const = default;
};

// Mpr: the four viewports, MPR-only; TwoD: the axial view, 2D-only; None and any other
// value: nothing.
ViewportMask ViewportMaskForMode(ViewMode mode);

}  // namespace velk
