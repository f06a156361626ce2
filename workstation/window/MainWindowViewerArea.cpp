#include "workstation/window/MainWindow.h"

#include "app/studylist/StudyBrowserWidget.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velk {

void MainWindow::buildViewerArea() {
    studyBrowser_ = new StudyBrowserWidget(client_, this);
    studyBrowser_->setMinimumWidth(270);
    studyBrowser_->setMaximumWidth(380);
    connect(studyBrowser_, &StudyBrowserWidget::studyDoubleClicked, this,
            &MainWindow::onStudyDoubleClicked);

    // Before the views: its level-window manager also serves their level-window drags.
    levelWindowSlider_ = new img::LevelWindowSlider(*dataStorage_, this);
    levelWindowSlider_->hide();
    img::LevelWindowManager& levelWindows = levelWindowSlider_->levelWindowManager();
    levelWindowSubscription_ = levelWindows.subscribe([this, &levelWindows] {
        if (const auto levelWindow = levelWindows.levelWindow()) onWindowLevelChanged(*levelWindow);
    });

    buildViewports();
    connectVolumePanel();

    viewportGridHost_ = new QWidget(this);
    viewportGridHost_->setObjectName(QStringLiteral("viewportGrid"));
    viewportGrid_ = new QGridLayout(viewportGridHost_);
    viewportGrid_->setContentsMargins(0, 0, 0, 0);
    viewportGrid_->setSpacing(2);
    for (QWidget* viewport : viewports_->slotWidgets()) viewport->setParent(viewportGridHost_);
    applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("workspaceSplitter"));
    splitter->setHandleWidth(6);
    splitter->addWidget(studyBrowser_);
    splitter->addWidget(buildViewerColumn());
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({330, 950});
    setCentralWidget(splitter);

    setViewMode(ViewMode::None, QString());
}

QWidget* MainWindow::buildViewerColumn() {
    auto* viewerColumn = new QWidget(this);
    auto* column = new QVBoxLayout(viewerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    viewerHeader_ = new ViewerHeader(viewerColumn);
    column->addWidget(viewerHeader_);
    loadingOverlay_ = new LoadingOverlay(viewerColumn);
    column->insertWidget(1, loadingOverlay_);
    connect(loadingOverlay_->cancelButton(), &QPushButton::clicked, this,
            &MainWindow::cancelStudyLoading);

    toolRail_ = new ToolRail(viewerColumn);
    connectToolRail();
    auto* workRow = new QHBoxLayout();
    workRow->addWidget(viewportGridHost_, 1);
    workRow->addWidget(levelWindowSlider_, 0);
    workRow->addWidget(toolRail_, 0);
    column->addLayout(workRow);
    return viewerColumn;
}

void MainWindow::connectToolRail() {
    const ToolRailControls& rail = toolRail_->controls();
    const std::pair<QToolButton*, ToolMode> tools[] = {
        {rail.windowLevel, ToolMode::WindowLevel},
        {rail.scroll, ToolMode::Scroll},
        {rail.pan, ToolMode::Pan},
        {rail.zoom, ToolMode::Zoom},
        {rail.length, ToolMode::Length},
        {rail.angle, ToolMode::Angle},
        {rail.probe, ToolMode::Probe},
        {rail.boxRoi, ToolMode::RectangleRoi},
        {rail.ovalRoi, ToolMode::EllipseRoi},
    };
    for (const auto& [button, mode] : tools) {
        connect(button, &QToolButton::clicked, this, [this, mode = mode] { setToolMode(mode); });
    }
    for (const MprPlane plane : kMprPlanes) {
        connect(rail.planes[MprPlaneIndex(plane)], &QToolButton::clicked, this,
                [this, plane] { setActivePlane(plane); });
    }
    const ViewportLayout layouts[] = {ViewportLayout::Quad, ViewportLayout::Single,
                                      ViewportLayout::SideBySide, ViewportLayout::PrimaryPlusThree};
    for (std::size_t i = 0; i < rail.layouts.size(); ++i) {
        connect(rail.layouts[i], &QToolButton::clicked, this,
                [this, layout = layouts[i]] { setLayout(layout); });
    }
}

void MainWindow::buildViewports() {
    rendering_ = new img::RenderingManager(*dataStorage_, this);
    viewports_ =
        std::make_unique<ViewportSet>(*this, *rendering_, IsOpenGlAvailable(),
                                      [this](MprPlane plane) { toggleMaximisedViewport(plane); });
    for (const MprPlane plane : kMprPlanes) {
        mpr_.setView(plane, &viewports_->view(plane).renderWindow()->renderer());
    }
    cameras_.setViews(viewports_->view(MprPlane::Axial).renderWindow(),
                      viewports_->view(MprPlane::Coronal).renderWindow(),
                      viewports_->view(MprPlane::Sagittal).renderWindow());
    cameras_.setCamerasMovedListener([this] { refreshGuideOverlays(); });
    applyInteractionScheme();
    buildGuideOverlays();
    refreshGuideOverlays();
}

void MainWindow::installWindowShortcuts() {
    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence::Open, [this] { openDicomFolder(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { closeStudy(); });
    shortcut(QKeySequence::FullScreen,
             [this] { isFullScreen() ? showNormal() : showFullScreen(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D),
             [this] { headerBar_->diagnosticsAction()->toggle(); });
}

}  // namespace velk
