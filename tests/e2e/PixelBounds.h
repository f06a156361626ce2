#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>

namespace velk::test {

// The smallest rectangle of region (clipped to the screenshot) that holds every pixel for which
// belongs holds; an empty rectangle when none does.
template <typename Predicate>
QRect PixelBounds(const QImage& screenshot, const QRect& viewRegion, Predicate belongs) {
    const QRect region = viewRegion.intersected(screenshot.rect());
    int left = region.right(), right = region.left(), top = region.bottom(), bottom = region.top();
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!belongs(screenshot.pixel(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (left > right || top > bottom) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace velk::test
