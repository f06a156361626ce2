/*
 * Defines the findings loader with an empty body: calling it changes nothing.
 */
#include "viewer/findings/FindingsController.h"

namespace velk {

void FindingsController::loadFindings() {}

}  // namespace velk
