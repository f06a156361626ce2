#pragma once

#include "imaging/core/Image.h"
#include "reading/MeasurementValues.h"

#include <QString>

namespace velk {

// The label of each complete kind of measurement; the image, when there is one, gives the
// sampled figures.

// "12.35 mm", then "  min / mean / max" of 24 samples from P0 to P1 when any has a value.
QString LengthLabelText(const img::Image* image, const img::Vec3& p0, const img::Vec3& p1);
// "90.0 deg".
QString AngleLabelText(const img::Vec3& arm0, const img::Vec3& vertex, const img::Vec3& arm1);
// The voxel value with no decimals, or "--".
QString ProbeLabelText(const img::Image* image, const img::Vec3& point);
// "45.0 mm2", then "\nmean +/- sd  [min, max]" over the 32 x 32 grid when any sample has a value.
QString RoiLabelText(const img::Image* image, RoiShape shape, const RoiFrame& frame);

}  // namespace velk
