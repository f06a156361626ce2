#pragma once

#include "viewer/overlay/CachedTextMetrics.h"
#include "viewer/overlay/GuideOverlayModel.h"
#include "viewer/overlay/StaticTextCache.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <vector>

class QPaintDevice;
class QPainter;

namespace velk {

// Paints the orientation letters at the middle of each edge, the four corner blocks and the
// scale bar near the bottom of an overlay of the given size, the bottom letter and the bar
// moved aside where the bottom blocks would run into them. viewLabel is where the view below
// draws its own name (empty for none): the top-left block starts below it, so that the two
// never overlap; a line of a left block that would run into the block on its right is cut
// short with an ellipsis. The texts are painted through texts, which keeps their layouts. What
// their fonts leave open is taken from the painter's font as it comes: a widget's, on its
// painter.
void PaintAnnotations(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                      const QRectF& viewLabel, StaticTextCache& texts);

// Where the bottom row's texts lie as PaintAnnotations draws them on device: the lines of the
// two bottom corner blocks, the bottom edge's letter and the scale bar with its label and
// ticks; empty for what is not drawn. The letter and the bar make way for the blocks and the
// bar for the letter, so that no two of them overlap.
struct BottomRowBoxes {
    std::vector<QRectF> cornerLines;
    QRectF letter;
    QRectF scaleBar;
};
BottomRowBoxes LayOutBottomRow(const QPaintDevice* device, const GuideOverlayModel& model,
                               const QSizeF& size, const QRectF& viewLabel);

// Where corner's block (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of text lies
// by its lines' advances and heights, as PaintAnnotations places it on device before a line is
// cut short beside the block on its right; empty without a text.
QRectF CornerTextBounds(const QPaintDevice* device, const QSizeF& size, const QRectF& viewLabel,
                        int corner, const QString& text);

// Looks the annotation font up for device once, before the first study is shown: its family
// is missing on some systems, and the first search for its stand-in takes milliseconds.
void PrepareAnnotationFont(const QPaintDevice* device);

// The letter of an orientation code placed against anchor as alignment says; nothing for a
// code without a letter.
void DrawOrientationLetter(const CachedTextMetrics& metrics, QPainter& painter,
                           StaticTextCache& texts, int code, const QPointF& anchor,
                           Qt::Alignment alignment);

}  // namespace velk
