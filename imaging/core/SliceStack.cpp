/*
 * Builds stacks of parallel, evenly spaced planes that cover an image box. The standard and
 * original directions choose two box axes and let alongAxis place one slice on each voxel layer,
 * while reoriented lays its own grid along an oblique normal. Both ways end in framed, which fits
 * the plane's extent to the box corners.
 */
#include "imaging/core/SliceStack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velk::img {
namespace {

struct SignedAxis {
    int axis = 0;
    double sign = 1.0;
};

// For world x, y and z, the box axis most parallel to it and its sign; each box axis serves
// one world axis, chosen by the best overall alignment.
std::array<SignedAxis, 3> boxAxesAlongWorld(const ImageGeometry& box) {
    std::array<int, 3> permutation{0, 1, 2};
    std::array<int, 3> best = permutation;
    double bestScore = -1.0;
    // Tries all six pairings, so two world axes cannot claim the same box axis as separate
    // nearest-axis picks could. next_permutation visits them all only from sorted order.
    do {
        double score = 0.0;
        for (int w = 0; w < 3; ++w) {
            score += std::abs(box.axis(permutation[w])[w]);
        }
        // The margin keeps rounding noise from deciding a tie; the earlier pairing stays.
        if (score > bestScore + 1e-12) {
            bestScore = score;
            best = permutation;
        }
    } while (std::next_permutation(permutation.begin(), permutation.end()));
    std::array<SignedAxis, 3> result;
    for (int w = 0; w < 3; ++w) {
        result[w] = {best[w], box.axis(best[w])[w] < 0.0 ? -1.0 : 1.0};
    }
    return result;
}

}  // namespace

SliceStack::SliceStack(const PlaneGeometry& first, double step, int count)
    : first_(first), step_(step), count_(count) {}

SliceStack SliceStack::standard(const ImageGeometry& box, ViewDirection direction) {
    const auto axes = boxAxesAlongWorld(box);
    const auto axis = [&](int world) { return box.axis(axes[world].axis) * axes[world].sign; };
    switch (direction) {
        case ViewDirection::Axial:
            // For a box aligned with the world, u = +x and v = -y give the normal -z, so slice 0
            // lies at the high z end.
            return alongAxis(box, axis(0), -axis(1), axes[2].axis);
        case ViewDirection::Coronal:
            return alongAxis(box, axis(0), axis(2), axes[1].axis);
        case ViewDirection::Sagittal:
            return alongAxis(box, axis(1), axis(2), axes[0].axis);
        case ViewDirection::Original:
            break;
    }
    return original(box, true, false);
}

SliceStack SliceStack::original(const ImageGeometry& box, bool frontSide, bool rotated) {
    Vec3 u = box.axis(0);
    Vec3 v = -box.axis(1);
    // Negating u alone flips the normal, so a back side also reverses the slice order. The half
    // turn below negates both axes and keeps the normal.
    if (!frontSide) {
        u = -u;
    }
    if (rotated) {
        u = -u;
        v = -v;
    }
    return alongAxis(box, u, v, 2);
}

SliceStack SliceStack::reoriented(const Vec3& centre, const Vec3& u, const Vec3& v,
                                  const ImageGeometry& box) {
    const Vec3 n = unit(cross(u, v));
    const double step = box.spacingAlong(n);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Vec3& corner : box.corners()) {
        const double d = dot(corner - centre, n);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    constexpr double kTolerance = 1e-9;
    // Slices sit at whole steps from centre, so one passes through it if it is inside the box.
    // Corner distances -10.5 to 7.2 with step 2 give first -5 and last 3: nine slices, starting at
    // -10. The tolerance keeps a plane that just touches a corner when rounding lands slightly
    // inside.
    const int first = static_cast<int>(std::ceil(low / step - kTolerance));
    const int last = static_cast<int>(std::floor(high / step + kTolerance));
    // At least one slice remains even when the box fits between two grid planes.
    return framed(centre, u, v, step, first * step, std::max(last - first + 1, 1), box);
}

SliceStack SliceStack::alongAxis(const ImageGeometry& box, const Vec3& u, const Vec3& v, int axis) {
    const Vec3 n = unit(cross(u, v));
    const int count = box.dims()[axis];
    const double step = box.spacing()[axis];
    // The voxel layers lie symmetrically about the centre; the first is at the -n end.
    const double halfSpan = (count - 1) / 2.0 * step * std::abs(dot(box.axis(axis), n));
    // Five layers 2 mm apart along n start at -4 and end at 4; a single layer sits at the centre.
    return framed(box.centre(), u, v, step, -halfSpan, count, box);
}

SliceStack SliceStack::framed(const Vec3& reference, const Vec3& u, const Vec3& v, double step,
                              double firstOffset, int count, const ImageGeometry& box) {
    const Vec3 uu = unit(u);
    const Vec3 vv = unit(v);
    const Vec3 n = unit(cross(uu, vv));
    double uLow = std::numeric_limits<double>::infinity(), uHigh = -uLow;
    double vLow = uLow, vHigh = -uLow;
    // The corners' extremes along u and v bound the whole box, since it is convex. Every slice
    // shares this frame, even where an oblique cut is smaller.
    for (const Vec3& corner : box.corners()) {
        const Vec3 d = corner - reference;
        uLow = std::min(uLow, dot(d, uu));
        uHigh = std::max(uHigh, dot(d, uu));
        vLow = std::min(vLow, dot(d, vv));
        vHigh = std::max(vHigh, dot(d, vv));
    }
    // The lows are measured from reference, so this is the lower-left corner, moved along n to the
    // first slice.
    const Vec3 origin = reference + uu * uLow + vv * vLow + n * firstOffset;
    return SliceStack(PlaneGeometry(origin, uu, vv, uHigh - uLow, vHigh - vLow), step, count);
}

int SliceStack::nearestSlice(const Vec3& world) const {
    const long nearest = std::lround(sliceOf(world));
    // Points past either end get the end slice: of 10 slices, position 12.4 gives 9. The count
    // must be at least 1 for valid clamp limits.
    return static_cast<int>(std::clamp<long>(nearest, 0, count_ - 1));
}

}  // namespace velk::img
