/*
 * Defines the measurement loader with an empty body: calling it changes nothing.
 */
#include "viewer/measurements/MeasurementController.h"

namespace velk {

void MeasurementController::loadMeasurements() {}

}  // namespace velk
