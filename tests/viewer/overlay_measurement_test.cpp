#include "viewer/overlay/OverlayMeasurement.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

OverlayMeasurement Measurement(std::uint32_t id, QList<QPointF> points, bool draft = false) {
    OverlayMeasurement m;
    m.measurementId = id;
    m.points = std::move(points);
    m.draft = draft;
    return m;
}

TEST(OverlayMeasurement, HitsTheFirstPointWithinNinePixelsOfACommittedMeasurement) {
    const QList<OverlayMeasurement> list{
        Measurement(0, {{100, 100}}),        // id 0: never hit
        Measurement(7, {{100, 100}}, true),  // the draft: never hit
        Measurement(3, {{50, 50}, {109, 100}, {100, 101}}),
        Measurement(4, {{100, 100}}),  // nearer, but later in the list
    };
    struct Case {
        QPointF at;
        int id;
        int index;
    };
    const Case cases[] = {
        {{100, 100}, 3, 1},  // the first point of the first measurement within reach
        {{50, 59}, 3, 0},    // exactly 9
        {{50, 59.1}, 0, -1},
        {{200, 200}, 0, -1},
    };
    for (const Case& c : cases) {
        const MeasurementPointHit hit = HitMeasurementPoint(list, c.at);
        EXPECT_EQ(hit.measurementId, c.id) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(hit.pointIndex, c.index) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(HitMeasurementPoint({}, {0, 0}).measurementId, 0);
}

}  // namespace
}  // namespace velk
