/*
 * Finds a free spot for a box by testing it where it stands, then trying places beside each taken
 * rectangle, then lifting it and testing again. Both the test and the moves use the same gap.
 */
#include "viewer/overlay/ClearPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velk {
namespace {

bool Meets(const QRectF& box, const QRectF& other, double gap) {
    // Touching edges do not intersect in QRectF, so a box exactly gap away counts as clear; an
    // empty rectangle blocks nothing.
    return !other.isEmpty() && box.adjusted(-gap, -gap, gap, gap).intersects(other);
}

bool MeetsAny(const QRectF& box, const std::vector<QRectF>& taken, double gap) {
    return std::any_of(taken.begin(), taken.end(),
                       [&](const QRectF& other) { return Meets(box, other, gap); });
}

// The clear place beside one of taken, at box's height, nearest to box.
std::optional<QRectF> Beside(const QRectF& box, const std::vector<QRectF>& taken, double width,
                             double gap) {
    std::optional<QRectF> nearest;
    for (const QRectF& other : taken) {
        // With a 40 wide box, gap 6 and other from 100 to 160, the lefts tried are 54 and 166.
        for (const double left : {other.left() - gap - box.width(), other.right() + gap}) {
            QRectF moved = box;
            moved.moveLeft(left);
            const bool inside = moved.left() >= 0.0 && moved.right() <= width;
            if (!inside || MeetsAny(moved, taken, gap)) continue;
            if (!nearest ||
                std::abs(moved.left() - box.left()) < std::abs(nearest->left() - box.left())) {
                nearest = moved;
            }
        }
    }
    return nearest;
}

}  // namespace

QRectF PlaceClearOf(const QRectF& box, const std::vector<QRectF>& taken, double width, double gap) {
    QRectF at = box;
    // Each lift clears at least one more of taken.
    for (std::size_t lifts = 0; lifts <= taken.size(); ++lifts) {
        if (!MeetsAny(at, taken, gap)) {
            return at;
        }
        if (const auto beside = Beside(at, taken, width, gap)) {
            return *beside;
        }
        double top = at.top();
        for (const QRectF& other : taken) {
            // The topmost obstacle met decides: with its top at 100, gap 6 and height 20, the box
            // goes to 74 and ends at 94.
            if (Meets(at, other, gap)) top = std::min(top, other.top() - gap - at.height());
        }
        at.moveTop(top);
    }
    return at;
}

}  // namespace velk
