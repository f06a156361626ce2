#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velk {

// Where the guides, their handles and the pointer's targets lie in an overlay of a given size.

// Stores new guide directions: each made unit ((1, 0) when degenerate), guide B made
// perpendicular to guide A when the two are nearly parallel, and each kept on the side of its
// stored direction, so that handles do not jump when a turn flips the computed sign.
void SetGuideAxes(GuideOverlayModel& model, QPointF a, QPointF b);

// The distance from p along the line of direction d, either way, to the nearest border line
// of a width x height widget; 0 for a degenerate direction or widget.
double DistanceToWidgetEdge(const QPointF& p, const QPointF& d, double width, double height);

// How far from the crossing the handles of a guide sit: the rotation handles at the inner
// distance, the slab handles at the outer.
struct HandleDistances {
    double inner = 0.0;
    double outer = 0.0;
};
HandleDistances GuideHandleDistances(const QPointF& centre, const QPointF& direction,
                                     const QSizeF& size);

// The slab handle of guide axis on side sign (+1 or -1): on that side's slab line, at the outer
// distance on the same side, so the two of a guide sit on opposite lines at opposite ends.
QPointF GuideHandlePosition(const GuideOverlayModel& model, const QSizeF& size, GuideHoverAxis axis,
                            const QPointF& direction, double sign);

// The strip across an overlay of size that an axis-aligned guide through centre, its slab band
// of halfWidth and its handles lie in, with room for the widest pen and antialiasing; none for
// a guide at an angle.
std::optional<QRectF> GuideStrip(const QPointF& centre, const QPointF& direction, double halfWidth,
                                 const QSizeF& size);

// The distance of p from the line through centre along direction; 0 for a degenerate
// direction. Never negative, on either side.
double DistanceFromGuideLine(const QPointF& centre, const QPointF& direction, const QPointF& p);

// What lies under p: the crossing point in Crosshair mode; in Rotate mode the nearest handle
// within 11.5 pixels, else, beyond 24 pixels from the crossing, a guide line within 6 pixels.
GuideTarget HitTestGuides(const GuideOverlayModel& model, const QSizeF& size, const QPointF& p);

}  // namespace velk
