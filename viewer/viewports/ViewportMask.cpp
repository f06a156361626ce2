/*
 * Turns a view mode into six viewport flags, written in the field order of ViewportMask: axial,
 * coronal, sagittal, volume3D, mprOnly, twoDOnly.
 */
#include "viewer/viewports/ViewportMask.h"

namespace velk {

ViewportMask ViewportMaskForMode(ViewMode mode) {
    switch (mode) {
        case ViewMode::Mpr:
            return {true, true, true, true, true, false};
        case ViewMode::TwoD:
            return {true, false, false, false, false, true};
        default:
            return {};
    }
}

}  // namespace velk
