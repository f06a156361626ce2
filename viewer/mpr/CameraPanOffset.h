#pragma once

#include "imaging/core/Vec3.h"
#include "imaging/views/SliceRenderer.h"

namespace velk {

// Where a view's camera sits relative to the crosshair, in the view plane's millimetres, so
// that a re-oriented view can show the crosshair at the same screen point again.
struct CameraPanOffset {
    img::SliceRenderer* renderer = nullptr;
    double dx = 0.0;
    double dy = 0.0;
    bool valid = false;
};

// Invalid without a view or without a current plane.
CameraPanOffset CaptureCameraPanOffset(const img::Vec3& crosshair, img::SliceRenderer* view);
// Moves the camera so that the crosshair, mapped into the (re-oriented) current plane, is
// offset from the camera as it was; nothing for an invalid record or a view without a plane.
void RestoreCameraPanOffset(const img::Vec3& crosshair, const CameraPanOffset& offset);

}  // namespace velk
