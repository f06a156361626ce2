#pragma once

#include "imaging/core/Vec3.h"

#include <cstdint>
#include <vector>

namespace velk {

// A region of interest is a rectangle or the ellipse inscribed in it.
enum class RoiShape : std::int32_t { Rectangle, Ellipse };

// The two corners of a region and the slice plane axes it spans; the axes need not be unit.
struct RoiFrame {
    img::Vec3 p0;
    img::Vec3 p1;
    img::Vec3 axisX;
    img::Vec3 axisY;
};

double MeasurementLengthMm(const img::Vec3& p0, const img::Vec3& p1);

// The angle at the vertex between the two arms, 0 to 180; 0 when an arm has no length.
double MeasurementAngleDegrees(const img::Vec3& arm0, const img::Vec3& vertex,
                               const img::Vec3& arm1);

// |d . X| x |d . Y| over the corners' difference d, 0 when either extent is 0; pi / 4 of it for
// an ellipse. Offsets along the plane normal do not count.
double RoiAreaMm2(RoiShape shape, const RoiFrame& frame);

// P0, P0 + uX, P0 + uX + vY, P0 + vY; empty when an axis is degenerate. An ellipse is outlined
// by the same rectangle.
std::vector<img::Vec3> RoiCornerPoints(const RoiFrame& frame);

// The centres of the n x n cells of the region, row by row along Y, column by column along X; an
// ellipse keeps the cells whose centre lies on or inside it. Empty for n < 2 or a degenerate axis.
std::vector<img::Vec3> RoiSamplePoints(RoiShape shape, const RoiFrame& frame, std::int32_t n);

}  // namespace velk
