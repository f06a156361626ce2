#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "viewer/overlay/CachedTextMetrics.h"

#include <array>
#include <vector>

namespace velk {

// One line of a corner block as it is drawn.
struct PlacedCornerLine {
    QString text;
    QPointF baseline;  // where the text starts, on its baseline
    QRectF box;        // its advance by the line height
    int corner = 0;    // of its block
};

// The lines of the four corner blocks (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right)
// on an overlay of size, 8 pixels in from their corners; the top-left block starts below
// viewLabel, where the view draws its own name (empty for none). An empty line inside a text
// still takes its line of height. A line of a left block that would run into a line of the
// right block beside it ends in an ellipsis short of it, so that in a narrow view the image
// number, the location and the cursor position stay readable.
std::vector<PlacedCornerLine> LayOutCornerLines(const CachedTextMetrics& metrics,
                                                const QSizeF& size, const QRectF& viewLabel,
                                                const std::array<QString, 4>& texts);

// Where corner's block of text lies before any line is cut short, which holds all that
// LayOutCornerLines draws of it; empty without a text.
QRectF CornerBlockBounds(const CachedTextMetrics& metrics, const QSizeF& size,
                         const QRectF& viewLabel, int corner, const QString& text);

// The right block beside a left one, whose lines cut the left one's short; -1 for none.
int CornerBesideOnTheRight(int corner);

}  // namespace velk
