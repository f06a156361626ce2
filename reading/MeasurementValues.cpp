/*
 * Computes lengths, angles and region geometry from world points. The region functions share one
 * step: the difference between the two corners is projected onto the plane axes, giving a signed
 * extent along each. Area uses the size of those extents, while corners and sample points keep the
 * sign.
 */
#include "reading/MeasurementValues.h"

#include <algorithm>
#include <cmath>

namespace velk {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegenerate = 1e-8;

struct RoiExtent {
    img::Vec3 x;
    img::Vec3 y;
    double u = 0.0;
    double v = 0.0;
};

RoiExtent ExtentOf(const RoiFrame& frame) {
    RoiExtent extent{img::unitOrZero(frame.axisX), img::unitOrZero(frame.axisY)};
    const img::Vec3 d = frame.p1 - frame.p0;
    // With d = (10, 5, 3), X along (1, 0, 0) and Y along (0, 1, 0), u is 10 and v is 5; the 3
    // along the normal drops out. A corner placed the other way gives a negative extent, so the
    // points still run from p0 towards p1.
    extent.u = img::dot(d, extent.x);
    extent.v = img::dot(d, extent.y);
    return extent;
}

bool HasAxes(const RoiExtent& extent) {
    return img::norm(extent.x) > kDegenerate && img::norm(extent.y) > kDegenerate;
}

}  // namespace

double MeasurementLengthMm(const img::Vec3& p0, const img::Vec3& p1) {
    return img::norm(p1 - p0);
}

double MeasurementAngleDegrees(const img::Vec3& arm0, const img::Vec3& vertex,
                               const img::Vec3& arm1) {
    const img::Vec3 a = img::unitOrZero(arm0 - vertex);
    const img::Vec3 b = img::unitOrZero(arm1 - vertex);
    if (img::norm(a) <= kDegenerate || img::norm(b) <= kDegenerate) {
        return 0.0;
    }
    // Two unit vectors can multiply to just over 1, where acos has no value.
    return std::acos(std::clamp(img::dot(a, b), -1.0, 1.0)) * 180.0 / kPi;
}

double RoiAreaMm2(RoiShape shape, const RoiFrame& frame) {
    const RoiExtent extent = ExtentOf(frame);
    const double w = std::abs(extent.u);
    const double h = std::abs(extent.v);
    // A NaN extent fails both comparisons and gives area 0 as well.
    const double area = w > 0.0 && h > 0.0 ? w * h : 0.0;
    // The half axes are w / 2 and h / 2, so the ellipse covers pi * w * h / 4: for 10 by 5 that is
    // 39.27 of 50.
    return shape == RoiShape::Ellipse ? area * kPi * 0.25 : area;
}

std::vector<img::Vec3> RoiCornerPoints(const RoiFrame& frame) {
    const RoiExtent e = ExtentOf(frame);
    if (!HasAxes(e)) {
        return {};
    }
    const img::Vec3& p0 = frame.p0;
    // The order walks round the rectangle, so joining neighbours and closing the loop draws its
    // outline without crossing.
    return {p0, p0 + e.u * e.x, p0 + e.u * e.x + e.v * e.y, p0 + e.v * e.y};
}

std::vector<img::Vec3> RoiSamplePoints(RoiShape shape, const RoiFrame& frame, std::int32_t n) {
    const RoiExtent e = ExtentOf(frame);
    if (n < 2 || !HasAxes(e)) {
        return {};
    }
    std::vector<img::Vec3> points;
    points.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double ty = (i + 0.5) / n;
        for (std::int32_t j = 0; j < n; ++j) {
            const double tx = (j + 0.5) / n;
            const double ex = 2.0 * tx - 1.0;
            const double ey = 2.0 * ty - 1.0;
            // ex and ey run from -1 to 1 across the region, so the ellipse becomes the unit circle
            // whatever its extents. For n = 4 the centres lie at 0.25 and 0.75 either side of 0;
            // the four corner cells give 1.125 and are dropped, leaving 12 of 16.
            if (shape == RoiShape::Ellipse && ex * ex + ey * ey > 1.0) {
                continue;
            }
            points.push_back(frame.p0 + (tx * e.u) * e.x + (ty * e.v) * e.y);
        }
    }
    return points;
}

}  // namespace velk
