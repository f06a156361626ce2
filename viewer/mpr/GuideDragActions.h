#pragma once

#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"

#include <QPointF>
#include <Qt>

namespace velk {

class MprGuideOverlay;

// What the window does with the crosshair when a guide overlay reports a drag or a wheel turn;
// source is the overlay of the view the input came from, positions are its widget pixels. A
// move that would leave the volume is refused and flashes source.

// The crossing point dragged to position: the crosshair follows the pointer on the view's
// plane, held inside the volume the view shows, so that it stops at the border however far the
// pointer goes.
void MoveCrosshairFromCentreDrag(MprState& state, MprGuideOverlay& source, const QPointF& position);

// A guide of plane dragged from one position to another in source: the crosshair moves along
// plane's normal by the drag's component along it; the other two coordinates stay.
CrosshairMove MoveCrosshairFromDrag(MprState& state, MprPlane plane, MprGuideOverlay& source,
                                    const QPointF& from, const QPointF& to);

// A wheel turn over plane's view makes it the active plane and moves the crosshair along its
// normal by notches slice spacings: ten times that with Shift, a tenth with Alt (Shift wins).
// The overlay reports wheels only in MPR mode with a valid crosshair.
CrosshairMove ScrollPlaneByWheel(MprState& state, MprPlane plane, MprGuideOverlay& source,
                                 double notches, Qt::KeyboardModifiers modifiers);

}  // namespace velk
