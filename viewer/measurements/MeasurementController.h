#pragma once

#include <QObject>

namespace velk {

// The measurements of the open study: their store, the measuring tools and their overlay. The
// display of a study hands over to it here.
class MeasurementController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void loadMeasurements();
};

}  // namespace velk
