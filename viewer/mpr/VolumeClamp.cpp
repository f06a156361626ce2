#include "viewer/mpr/VolumeClamp.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velk {
namespace {

// A border of the box in the plane's millimetres: a.s + b.t = c.
struct Border {
    double a;
    double b;
    double c;
};

// One index axis along the plane: index = base + s.alongU + t.alongV, kept within [low, high].
struct IndexRange {
    double base;
    double alongU;
    double alongV;
    double low;
    double high;
};

// Well inside the box test's own tolerance of 1e-6 voxel.
constexpr double kSlack = 1e-7;

bool Inside(const std::vector<IndexRange>& ranges, double s, double t) {
    for (const IndexRange& r : ranges) {
        const double index = r.base + s * r.alongU + t * r.alongV;
        if (index < r.low - kSlack || index > r.high + kSlack) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<img::Vec3> ClampToVolumeOnPlane(const img::ImageGeometry& volume,
                                              const img::PlaneGeometry& plane,
                                              const img::Vec3& point) {
    if (volume.isInside(point)) {
        return point;
    }
    const img::Vec3 base = volume.worldToIndex(plane.origin());
    const img::Vec3 alongU = volume.worldToIndex(plane.origin() + plane.u()) - base;
    const img::Vec3 alongV = volume.worldToIndex(plane.origin() + plane.v()) - base;
    std::vector<IndexRange> ranges;
    std::vector<Border> borders;
    for (int axis = 0; axis < 3; ++axis) {
        const IndexRange range{base[axis], alongU[axis], alongV[axis], -0.5,
                               volume.dims()[axis] - 0.5};
        ranges.push_back(range);
        if (std::hypot(range.alongU, range.alongV) <= 1e-12) {
            // The plane runs along this index axis' slices: inside or missing the box entirely.
            continue;
        }
        for (const double limit : {range.low, range.high}) {
            borders.push_back({range.alongU, range.alongV, limit - range.base});
        }
    }

    // The nearest point of a convex polygon is the point itself, the foot on one border or a
    // corner where two borders meet: take the nearest of those that lies inside.
    const img::Vec2 target = plane.map(point);
    std::optional<img::Vec2> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](double s, double t) {
        const double distance = std::hypot(s - target.x, t - target.y);
        if (distance < bestDistance && Inside(ranges, s, t)) {
            bestDistance = distance;
            best = img::Vec2{s, t};
        }
    };
    consider(target.x, target.y);
    for (const Border& border : borders) {
        const double k = (border.a * target.x + border.b * target.y - border.c) /
                         (border.a * border.a + border.b * border.b);
        consider(target.x - k * border.a, target.y - k * border.b);
    }
    for (std::size_t i = 0; i < borders.size(); ++i) {
        for (std::size_t j = i + 1; j < borders.size(); ++j) {
            const Border& p = borders[i];
            const Border& q = borders[j];
            const double det = p.a * q.b - q.a * p.b;
            if (std::abs(det) > 1e-12) {
                consider((p.c * q.b - q.c * p.b) / det, (p.a * q.c - q.a * p.c) / det);
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return plane.unmap(*best);
}

}  // namespace velk
