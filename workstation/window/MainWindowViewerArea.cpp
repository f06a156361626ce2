/*
 * Builds the main window's study browser, viewer column, header bar, controllers, menu connections
 * and shortcuts. The build methods hand raw and owning pointers to each other through members, so
 * their order matters: buildViewerArea() calls buildViewerColumn() once the viewport grid and
 * level-window slider exist, and buildControllers() then dereferences the tool rail, header bar
 * and status label. connectHeaderBar() comes after that, because it connects to the shell and word
 * report objects made there. The controllers share the viewing_, mpr_ and study_ states and the
 * one set of viewports.
 */
#include "workstation/window/MainWindow.h"

#include "api/VelkApiClient.h"
#include "app/ShellActions.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewModeController.h"
#include "viewer/chrome/ViewerHeader.h"
#include "viewer/display/DisplayController.h"
#include "viewer/display/ThickSlabController.h"
#include "viewer/display/VolumePanelController.h"
#include "viewer/findings/FindingsController.h"
#include "viewer/keyimages/KeyImageController.h"
#include "viewer/measurements/MeasurementController.h"
#include "viewer/mpr/MprWorkspaceController.h"
#include "viewer/readingstate/ReadingStateController.h"
#include "viewer/study/StudyDisplay.h"
#include "viewer/study/StudyRoadController.h"
#include "viewer/tools/ToolController.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "viewer/viewports/ViewportSet.h"
#include "viewer/viewports/ViewportsController.h"
#include "viewer/wordreport/WordReportController.h"
#include "workstation/startup/PrivateSessionFolder.h"
#include "workstation/window/ViewerCacheChoiceSettings.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace velk {

void MainWindow::buildViewerArea() {
    studyBrowser_ = new StudyBrowserWidget(client_, this);
    studyBrowser_->setMinimumWidth(270);
    studyBrowser_->setMaximumWidth(380);
    connect(studyBrowser_, &StudyBrowserWidget::studyDoubleClicked, this, &MainWindow::openStudy);

    // Before the views: its level-window manager also serves their level-window drags.
    levelWindowSlider_ = new img::LevelWindowSlider(*dataStorage_, this);
    // Hidden at the start, yet its level-window manager is in use all the same: buildControllers()
    // passes it to the tool controller.
    levelWindowSlider_->hide();

    rendering_ = new img::RenderingManager(*dataStorage_, this);
    viewports_ =
        std::make_unique<ViewportSet>(*this, *rendering_, IsOpenGlAvailable(),
                                      [this](MprPlane plane) { toggleMaximisedViewport(plane); });
    // The three render windows are passed by position, axial, coronal, sagittal, and exist only
    // once viewports_ is made.
    cameras_.setViews(viewports_->view(MprPlane::Axial).renderWindow(),
                      viewports_->view(MprPlane::Coronal).renderWindow(),
                      viewports_->view(MprPlane::Sagittal).renderWindow());

    viewportGridHost_ = new QWidget(this);
    viewportGridHost_->setObjectName(QStringLiteral("viewportGrid"));
    viewportGrid_ = new QGridLayout(viewportGridHost_);
    viewportGrid_->setContentsMargins(0, 0, 0, 0);
    viewportGrid_->setSpacing(2);
    // This gives the viewports their parent but no grid cell. The grid stays empty here and goes
    // to the viewport layout controller in buildControllers().
    for (QWidget* viewport : viewports_->slotWidgets()) viewport->setParent(viewportGridHost_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("workspaceSplitter"));
    splitter->setHandleWidth(6);
    splitter->addWidget(studyBrowser_);
    splitter->addWidget(buildViewerColumn());
    // Keeps a drag of the handle from folding a side to nothing, so the browser stays within its
    // 270 to 380 pixels.
    splitter->setChildrenCollapsible(false);
    // The start widths are shares of the room there is: at about 1280 pixels the browser gets some
    // 330, and on a wider window it grows no further than its maximum of 380 while the viewer
    // column takes the rest.
    splitter->setSizes({330, 950});
    setCentralWidget(splitter);
}

// Stacks header, loading overlay and work row from top to bottom. The grid host and slider are
// taken from members, so both must have been made before the call; adding the layout to the column
// gives them viewerColumn as their parent.
QWidget* MainWindow::buildViewerColumn() {
    auto* viewerColumn = new QWidget(this);
    auto* column = new QVBoxLayout(viewerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    viewerHeader_ = new ViewerHeader(viewerColumn);
    column->addWidget(viewerHeader_);
    loadingOverlay_ = new LoadingOverlay(viewerColumn);
    column->insertWidget(1, loadingOverlay_);
    toolRail_ = new ToolRail(viewerColumn);
    auto* workRow = new QHBoxLayout();
    // Only the viewport grid has a stretch factor, so it takes the spare width while the slider
    // and tool rail keep to their own size.
    workRow->addWidget(viewportGridHost_, 1);
    workRow->addWidget(levelWindowSlider_, 0);
    workRow->addWidget(toolRail_, 0);
    column->addLayout(workRow);
    return viewerColumn;
}

void MainWindow::buildHeaderBar() {
    const SessionUser user = client_->CurrentUser();
    headerBar_ =
        new HeaderBar({user.organizationName, user.name, user.email, client_->BaseUrl()}, this);
    addToolBar(Qt::TopToolBarArea, headerBar_);
}

// The controllers observe the states in the order they are made here.
void MainWindow::buildControllers() {
    // These references are taken by dereferencing, without a null check, so the tool rail, header
    // bar and status label must exist by now.
    const ToolRailControls& rail = toolRail_->controls();
    StudyControlsGroup& header = *headerBar_->studyControls();
    QLabel& status = *statusLabel_;
    tools_ = std::make_unique<ToolController>(viewing_, *viewports_, cameras_,
                                              levelWindowSlider_->levelWindowManager(), rail);
    // Made ahead of the volume panel, display and view mode controllers, which each take a
    // reference to it. In the same way volumePanel_ must precede display_. Moving one of them up
    // would dereference an empty unique_ptr.
    viewportLayouts_ = std::make_unique<ViewportsController>(viewing_, mpr_, *viewports_,
                                                             *viewportGrid_, rail, status);
    mprWorkspace_ =
        std::make_unique<MprWorkspaceController>(mpr_, viewing_, study_, *dataStorage_, *rendering_,
                                                 *viewports_, cameras_, header, rail, status);
    thickSlab_ = std::make_unique<ThickSlabController>(mpr_, viewing_, rail,
                                                       *header.orientationBadge(), status);
    volumePanel_ = std::make_unique<VolumePanelController>(
        viewing_, mpr_, study_, viewports_->volumePanel(), *viewportLayouts_, status);
    display_ = std::make_unique<DisplayController>(
        viewing_, mpr_, study_, *dataStorage_, *rendering_, *viewports_, *volumePanel_,
        DisplayController::Widgets{header, *viewerHeader_, rail, *levelWindowSlider_, status});
    viewModes_ =
        std::make_unique<ViewModeController>(viewing_, mpr_, study_, *viewportLayouts_,
                                             ChromeWidgets{headerBar_, viewerHeader_, toolRail_});

    measurements_ = std::make_unique<MeasurementController>();
    findings_ = std::make_unique<FindingsController>();
    keyImages_ = std::make_unique<KeyImageController>();
    readingState_ = std::make_unique<ReadingStateController>();
    wordReport_ = std::make_unique<WordReportController>();

    // Takes references to nine of the controllers above, so it can only follow them; the study
    // road controller in turn needs this object.
    studyDisplay_ = std::make_unique<StudyDisplay>(
        study_, viewing_, mpr_, *dataStorage_, *rendering_, *viewports_, header, status,
        StudyDisplay::Parts{*display_, *volumePanel_, *viewModes_, *viewportLayouts_,
                            *mprWorkspace_, *measurements_, *findings_, *keyImages_,
                            *readingState_});
    // The cache choice is passed as a function, not as a value: each call reads QSettings anew, so
    // a changed folder, retention or quota counts from the next call. The session folder's path,
    // by contrast, is read once, here.
    studyRoad_ = std::make_unique<StudyRoadController>(
        study_, load_,
        StudyRoadController::Services{client_, storageScope_, sessionFolder_->path(),
                                      [] { return ReadViewerCacheChoice(QSettings()); }},
        StudyRoadController::Widgets{*this, *studyBrowser_, *headerBar_->retryFromPacsAction(),
                                     *headerBar_->reportInWordAction(), *loadingOverlay_,
                                     *viewports_, status},
        StudyRoadController::Parts{*studyDisplay_, *viewModes_, *readingState_, *rendering_});
    shell_ = std::make_unique<ShellActions>(client_, *this);
}

void MainWindow::connectHeaderBar() {
    // toggled fires only when the checked state changes, so this connection does not bring the
    // browser into line with the action's initial state.
    connect(headerBar_->studiesAction(), &QAction::toggled, studyBrowser_, &QWidget::setVisible);
    // The receivers are passed as plain pointers. Were buildControllers() still to come, they
    // would be null and Qt would make no connection, only print a warning.
    connect(headerBar_->reportInWordAction(), &QAction::triggered, wordReport_.get(),
            &WordReportController::onOpenWordReport);
    connect(headerBar_->diagnosticsAction(), &QAction::toggled, shell_.get(),
            &ShellActions::onShowDiagnostics);
    connect(headerBar_->settingsAction(), &QAction::triggered, shell_.get(),
            &ShellActions::onSettingsRequested);
    connect(headerBar_->signOutAction(), &QAction::triggered, shell_.get(), &ShellActions::signOut);
}

void MainWindow::installWindowShortcuts() {
    // The window is the parent of each QShortcut and so deletes it; the handler is copied into the
    // connection and outlives this local helper.
    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, handler);
    };
    // Open and FullScreen are standard keys, resolved to the platform's own main binding, for
    // example Ctrl+O and F11 on Windows.
    shortcut(QKeySequence::Open, [this] { shell_->openDicomFolder(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { closeStudy(); });
    shortcut(QKeySequence::FullScreen,
             [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    // Toggles the action rather than calling the shell, so that the action's checked state and the
    // diagnostics display change together through the toggled connection.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D),
             [this] { headerBar_->diagnosticsAction()->toggle(); });
}

}  // namespace velk
