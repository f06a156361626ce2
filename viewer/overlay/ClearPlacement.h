#pragma once

#include <QRectF>

#include <vector>

namespace velk {

// Where box goes so that it keeps gap pixels clear of every rectangle of taken: where it is
// when it is clear; else moved the least way sideways, staying within 0 to width; else lifted
// above what it meets and tried again there. The bottom edge's letter and the scale bar make
// way so for the corner blocks, which a narrow view pushes towards its middle.
QRectF PlaceClearOf(const QRectF& box, const std::vector<QRectF>& taken, double width, double gap);

}  // namespace velk
