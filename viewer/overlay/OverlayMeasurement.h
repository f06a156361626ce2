#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace velk {

// One measurement as one guide overlay draws it, in the overlay's widget pixels.
struct OverlayMeasurement {
    std::uint32_t measurementId = 0;  // 0 for the draft
    QList<QPointF> points;
    QList<QPointF> outline;  // the corners of a region; empty for the other kinds
    QString label;
    QColor colour{0xFF, 0xD9, 0x3D};
    bool selected = false;
    bool draft = false;
};

// A point of a measurement under the pointer: the measurement's id and the point's index.
struct MeasurementPointHit {
    int measurementId = 0;
    int pointIndex = -1;
};

// The first point, in list order, of a committed measurement (not the draft, id not 0) within
// 9 pixels of position; (0, -1) when there is none.
MeasurementPointHit HitMeasurementPoint(const QList<OverlayMeasurement>& measurements,
                                        const QPointF& position);

}  // namespace velk
