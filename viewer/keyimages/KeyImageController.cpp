/*
 * Defines the key image loader with an empty body: calling it changes nothing.
 */
#include "viewer/keyimages/KeyImageController.h"

namespace velk {

void KeyImageController::loadKeyImages() {}

}  // namespace velk
