#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QSizeF>

class QPainter;

namespace velk {

// Paints the two guides with their slab bands and, in Rotate mode, their handles (while the
// guides are shown), then the crossing-point disc (while it is shown).
void PaintGuides(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size);

// The yellow out-of-volume frame at opacity, 2 pixels inside the overlay's border.
void PaintFlashFrame(QPainter& painter, double opacity, const QSizeF& size);

}  // namespace velk
