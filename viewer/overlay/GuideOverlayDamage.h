#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QRectF>
#include <QRegion>
#include <QSize>

class QPaintDevice;

namespace velk {

// The part of an overlay of the given size whose pixels differ between what it painted from
// before and what it paints from after: the strips of axis-aligned guides that moved or
// changed and the corner blocks whose text changed; the whole overlay for any other painted
// change. Empty when nothing painted changed. device is what the overlay paints on (its font
// metrics), viewLabel as for PaintAnnotations.
QRegion GuideOverlayDamage(const GuideOverlayModel& before, const GuideOverlayModel& after,
                           const QSize& size, const QRectF& viewLabel, const QPaintDevice* device);

}  // namespace velk
