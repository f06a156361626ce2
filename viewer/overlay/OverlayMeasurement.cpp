/*
 * Finds the measurement point under the pointer by scanning points in list order.
 */
#include "viewer/overlay/OverlayMeasurement.h"

#include <cmath>

namespace velk {

MeasurementPointHit HitMeasurementPoint(const QList<OverlayMeasurement>& measurements,
                                        const QPointF& position) {
    constexpr double kReach = 9.0;
    for (const OverlayMeasurement& measurement : measurements) {
        if (measurement.draft || measurement.measurementId == 0) {
            continue;
        }
        for (int i = 0; i < measurement.points.size(); ++i) {
            const QPointF d = measurement.points[i] - position;
            // The first point in reach wins, even if a later one is nearer. An offset of (6, 6) is
            // 8.5 pixels and hits; (7, 6) is 9.2 and misses.
            if (std::hypot(d.x(), d.y()) <= kReach) {
                return {static_cast<int>(measurement.measurementId), i};
            }
        }
    }
    return {};
}

}  // namespace velk
