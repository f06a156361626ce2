/*
 * Keeps each of the three point lists sorted by x as points arrive, in whatever order, through one
 * shared insertion routine.
 */
#include "imaging/core/TransferFunction.h"

#include <algorithm>

namespace velk::img {

namespace {

template <typename Point>
void insertSorted(std::vector<Point>& points, const Point& point) {
    const auto at = std::lower_bound(points.begin(), points.end(), point,
                                     [](const Point& a, const Point& b) { return a.x < b.x; });
    // The search stops at the first x not below the new one, so an equal x can only be here: into
    // 0, 100, x 40 goes between, while 100 overwrites.
    if (at != points.end() && at->x == point.x) {
        *at = point;
    } else {
        points.insert(at, point);
    }
}

}  // namespace

void TransferFunction::addColourPoint(double x, double r, double g, double b) {
    insertSorted(colour_, ColourPoint{x, r, g, b});
}

void TransferFunction::addScalarOpacityPoint(double x, double opacity) {
    insertSorted(scalarOpacity_, OpacityPoint{x, opacity});
}

void TransferFunction::addGradientOpacityPoint(double x, double opacity) {
    insertSorted(gradientOpacity_, OpacityPoint{x, opacity});
}

}  // namespace velk::img
