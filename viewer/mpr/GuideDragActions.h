#pragma once

#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"

#include <QPointF>
#include <Qt>

namespace velk {

namespace img {
class SliceView;
}

// What the guide overlays' drags and wheel turns do to the crosshair; source is the picture of
// the view the input came from, positions are its widget pixels. Each returns the move it made,
// so that the caller can flash the source view when a move that would leave the volume was
// refused.

// The crossing point dragged to position: the crosshair follows the pointer on the view's
// plane, held inside the volume the view shows, so that it stops at the border however far the
// pointer goes. Ignored while the view shows no plane.
CrosshairMove MoveCrosshairFromCentreDrag(MprState& state, const img::SliceView& source,
                                          const QPointF& position);

// A guide of plane dragged from one position to another in source: the crosshair moves along
// plane's normal by the drag's component along it; the other two coordinates stay.
CrosshairMove MoveCrosshairFromDrag(MprState& state, MprPlane plane, const img::SliceView& source,
                                    const QPointF& from, const QPointF& to);

// A wheel turn over plane's view makes it the active plane and moves the crosshair along its
// normal by notches slice spacings: ten times that with Shift, a tenth with Alt (Shift wins).
// The overlay reports wheels only in MPR mode with a valid crosshair.
CrosshairMove ScrollPlaneByWheel(MprState& state, MprPlane plane, double notches,
                                 Qt::KeyboardModifiers modifiers);

}  // namespace velk
