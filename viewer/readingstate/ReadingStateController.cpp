/*
 * Defines the controller's operations with empty bodies: calling one changes no state and touches
 * no file, and the study details handed to rememberRecentStudy are not kept.
 */
#include "viewer/readingstate/ReadingStateController.h"

namespace velk {

void ReadingStateController::loadRecentStudies() {}

void ReadingStateController::recoverLastSession() {}

void ReadingStateController::restoreReadingState() {}

void ReadingStateController::saveHangingProtocol() {}

void ReadingStateController::saveSessionState() {}

void ReadingStateController::rememberRecentStudy(const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) {}

}  // namespace velk
