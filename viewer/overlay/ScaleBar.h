#pragma once

#include "imaging/core/Vec3.h"
#include "imaging/views/SliceRenderer.h"

#include <QString>

#include <optional>

namespace velk {

// A scale bar's length in millimetres and in widget pixels; (0, 0) is no bar.
struct ScaleBar {
    double lengthMm = 0.0;
    double lengthPx = 0.0;
};

// The largest length of 1, 2 or 5 times a power of ten millimetres that fits in a third of a
// view widthPx wide at pixelsPerMm.
ScaleBar ChooseScaleBar(double pixelsPerMm, int widthPx);

// The bar of a view: its pixels per millimetre measured at the crosshair along the view's first
// axis, in widget pixels (device pixels over devicePixelRatio). No bar without a renderer, a
// crosshair, a width or a current plane.
ScaleBar ScaleBarPixels(const img::SliceRenderer* renderer, double devicePixelRatio, int widthPx,
                        const std::optional<img::Vec3>& crosshair);

// "50 mm", "1e+03 mm" (three significant digits from 1 mm), "0.1 mm" (one decimal below).
QString ScaleBarLabel(double lengthMm);

}  // namespace velk
