#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

class QFontMetricsF;
class QPainter;

namespace velk {

// Paints the orientation letters at the middle of each edge, the four corner blocks and the
// scale bar near the bottom of an overlay of the given size. viewLabel is where the view below
// draws its own name (empty for none): the top-left block starts below it, so that the two
// never overlap.
void PaintAnnotations(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                      const QRectF& viewLabel);

// One corner block, 8 pixels in from the corner of area that alignment names; an empty line
// inside the text still takes its line of height.
void DrawCornerText(const QFontMetricsF& metrics, const QRectF& area, QPainter& painter,
                    const QString& text, Qt::Alignment alignment);

// The letter of an orientation code placed against anchor as alignment says; nothing for a
// code without a letter.
void DrawOrientationLetter(const QFontMetricsF& metrics, QPainter& painter, int code,
                           const QPointF& anchor, Qt::Alignment alignment);

}  // namespace velk
