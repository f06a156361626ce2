/*
 * Builds the window's header bar from the signed-in user and the service address, then routes its
 * actions to window slots and to the study browser. The plane buttons share setActivePlane, and
 * three connect helpers finish the wiring once the bar exists, so nothing here can run before the
 * client and the browser are set.
 */
#include "workstation/window/MainWindow.h"

#include "api/VelkApiClient.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"

#include <QAction>
#include <QPushButton>

namespace velk {

void MainWindow::buildHeaderBar() {
    const SessionUser user = client_->CurrentUser();
    headerBar_ =
        new HeaderBar({user.organizationName, user.name, user.email, client_->BaseUrl()}, this);
    addToolBar(Qt::TopToolBarArea, headerBar_);
    connect(headerBar_->studiesAction(), &QAction::toggled, studyBrowser_, &QWidget::setVisible);
    connect(headerBar_->retryFromPacsAction(), &QAction::triggered, this,
            &MainWindow::onRetryFromOrthanc);
    connect(headerBar_->reportInWordAction(), &QAction::triggered, this,
            &MainWindow::onOpenWordReport);
    connect(headerBar_->diagnosticsAction(), &QAction::toggled, this,
            &MainWindow::onShowDiagnostics);
    connect(headerBar_->settingsAction(), &QAction::triggered, this,
            &MainWindow::onSettingsRequested);
    connect(headerBar_->signOutAction(), &QAction::triggered, this, &MainWindow::signOut);
    const StudyControlsGroup& group = *headerBar_->studyControls();
    for (const MprPlane plane : kMprPlanes) {
        // The plane is captured by value, because the loop variable is gone by the time a click
        // arrives.
        connect(group.planeButtons()[MprPlaneIndex(plane)], &QPushButton::clicked, this,
                [this, plane] { setActivePlane(plane); });
    }
    connectDisplayControls();
    connectGuideToggles();
    connectSliceSteppers();
}

}  // namespace velk
