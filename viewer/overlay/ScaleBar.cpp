/*
 * Picks a round length for a view's scale bar and formats its label. ScaleBarPixels measures the
 * view's scale at the crosshair and hands it to ChooseScaleBar, which does the rounding.
 */
#include "viewer/overlay/ScaleBar.h"

#include "viewer/mpr/PlaneVectorGeometry.h"

#include <cmath>

namespace velk {

ScaleBar ChooseScaleBar(double pixelsPerMm, int widthPx) {
    // Written as a negated comparison so that NaN is refused as well.
    if (widthPx <= 0 || !(pixelsPerMm > 0.0)) {
        return {};
    }
    const double target = (widthPx / 3.0) / pixelsPerMm;
    if (!(target > 0.0)) {
        return {};
    }
    double base = 1.0;
    if (target >= 10.0) {
        while (base * 10.0 <= target) {
            base *= 10.0;
        }
    }
    // For targets below 1 mm; the lower bound on base ends the loop for tiny ones.
    while (base > target && base > 1e-6) {
        base /= 10.0;
    }
    double length = base;
    // Largest multiple first. 800 pixels at 4 per mm give a target of 66.7 mm and base 10, so 5
    // fits: 50 mm, 200 pixels.
    for (const double multiple : {5.0, 2.0, 1.0}) {
        if (multiple * base <= target) {
            length = multiple * base;
            break;
        }
    }
    return {length, length * pixelsPerMm};
}

ScaleBar ScaleBarPixels(const img::SliceRenderer* renderer, double devicePixelRatio, int widthPx,
                        const std::optional<img::Vec3>& crosshair) {
    if (renderer == nullptr || !crosshair || widthPx <= 0) {
        return {};
    }
    const auto plane = renderer->navigator().currentPlane();
    if (!plane) {
        return {};
    }
    const img::Vec3 u = NormalizeVec3(plane->u());
    const img::Vec2 from = renderer->worldToDisplay(*crosshair);
    const img::Vec2 to = renderer->worldToDisplay(*crosshair + u * 10.0);
    const double ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    // The distance between both points, so the axis may run in any direction on the display.
    const double pixelsPer10Mm = std::hypot(to.x - from.x, to.y - from.y) / ratio;
    if (pixelsPer10Mm <= 1e-6) {
        return {};
    }
    return ChooseScaleBar(pixelsPer10Mm / 10.0, widthPx);
}

QString ScaleBarLabel(double lengthMm) {
    const QString length =
        lengthMm >= 1.0 ? QString::number(lengthMm, 'g', 3) : QString::number(lengthMm, 'f', 1);
    return QStringLiteral("%1 mm").arg(length);
}

}  // namespace velk
