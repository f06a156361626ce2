#include "workstation/window/MainWindow.h"

namespace velk {

// The points at which the study road hands over to the reading tools: their stores, the
// hanging protocols, the session file, the recent studies and the Word report arrive with
// them and fill these members.

void MainWindow::loadRecentStudies() {}

void MainWindow::recoverLastSession() {}

void MainWindow::loadMeasurements() {}

void MainWindow::loadKeyImages() {}

void MainWindow::loadFindings() {}

void MainWindow::restoreReadingState() {}

void MainWindow::saveHangingProtocol() {}

void MainWindow::saveSessionState() {}

void MainWindow::rememberRecentStudy(const QString&, const QString&, const QString&, const QString&,
                                     const QString&) {}

void MainWindow::onOpenWordReport() {}

void MainWindow::onWordDocumentChanged() {}

void MainWindow::saveChangedWordDocument() {}

}  // namespace velk
