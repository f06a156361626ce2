/*
 * Builds the window's viewer area, tool bar and keyboard shortcuts. buildViewerArea creates the
 * level window slider, then has buildViewports make the views and connect them to the MPR state,
 * the cameras and the tools, and finally moves them into the grid and the splitter. Actions and
 * shortcuts only forward to the window's own methods.
 */
#include "workstation/MainWindow.h"

#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "viewer/viewports/ViewportSet.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace velk {

// The slider comes before buildViewports, which sets up the views' tools with the slider's level
// window manager. The mode is set last, when the widgets exist.
void MainWindow::buildViewerArea() {
    // The slider's level-window manager serves the views' level-window drags too.
    levelWindowSlider_ = new img::LevelWindowSlider(*dataStorage_, this);
    levelWindowSlider_->hide();
    img::LevelWindowManager& levelWindows = levelWindowSlider_->levelWindowManager();
    // Capturing the local reference binds to the manager itself, so the callback stays valid after
    // this method returns, for as long as the manager lives. An empty level window is not passed
    // on.
    levelWindowObserver_ = levelWindows.addObserver([this, &levelWindows] {
        if (const auto levelWindow = levelWindows.levelWindow()) onWindowLevelChanged(*levelWindow);
    });

    buildViewports();

    viewportGridHost_ = new QWidget(this);
    viewportGridHost_->setObjectName(QStringLiteral("viewportGrid"));
    viewportGrid_ = new QGridLayout(viewportGridHost_);
    viewportGrid_->setContentsMargins(0, 0, 0, 0);
    viewportGrid_->setSpacing(2);
    // The views were made as children of the main window, before the grid's host existed. In Qt
    // setParent also hides a widget, so this has to come before the layout is applied, not after.
    for (QWidget* viewport : viewports_->slotWidgets()) viewport->setParent(viewportGridHost_);
    applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);

    auto* viewerColumn = new QWidget(this);
    auto* column = new QVBoxLayout(viewerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* workRow = new QHBoxLayout();
    // With stretch 1 against 0 the grid takes the spare width and the slider keeps its own. While
    // hidden, the slider takes no room.
    workRow->addWidget(viewportGridHost_, 1);
    workRow->addWidget(levelWindowSlider_, 0);
    column->addLayout(workRow);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("workspaceSplitter"));
    splitter->setHandleWidth(6);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(viewerColumn);
    setCentralWidget(splitter);

    setViewMode(ViewMode::None, QString());
}

// The rendering manager is made first because ViewportSet registers its windows with it. mpr_ and
// cameras_ receive pointers into the views, so those pointers must not be used once the views are
// gone.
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
    // This has to follow the assignment of viewports_: applyInteractionScheme returns at once
    // while that pointer is null, which would leave the views without their tools.
    applyInteractionScheme();
    refreshGuideOverlays();
}

void MainWindow::buildHeaderBar() {
    auto* toolBar = addToolBar(QStringLiteral("Main"));
    toolBar->setMovable(false);
    retryAction_ = toolBar->addAction(QStringLiteral("Retry from PACS"));
    retryAction_->setToolTip(
        QStringLiteral("Retry loading the current study through the secure Velk gateway."));
    // Retry starts both disabled and hidden, whereas the Word action below is visible but
    // disabled.
    retryAction_->setEnabled(false);
    retryAction_->setVisible(false);
    connect(retryAction_, &QAction::triggered, this, &MainWindow::onRetryFromOrthanc);

    wordReportAction_ = toolBar->addAction(QStringLiteral("Report in Word"));
    wordReportAction_->setEnabled(false);
    connect(wordReportAction_, &QAction::triggered, this, &MainWindow::onOpenWordReport);

    diagnosticsAction_ = toolBar->addAction(QStringLiteral("Diagnostics"));
    // The action must be checkable for toggle() to emit toggled(). The handler listens to
    // toggled() rather than triggered() because the Ctrl+D shortcut calls toggle(), which does not
    // emit triggered(). The shortcut works while the action is hidden from the bar.
    diagnosticsAction_->setCheckable(true);
    diagnosticsAction_->setVisible(false);
    connect(diagnosticsAction_, &QAction::toggled, this, &MainWindow::onShowDiagnostics);

    QAction* settings = toolBar->addAction(QStringLiteral("Settings"));
    connect(settings, &QAction::triggered, this, &MainWindow::onSettingsRequested);
    QAction* signOutAction = toolBar->addAction(QStringLiteral("Sign out"));
    connect(signOutAction, &QAction::triggered, this, &MainWindow::signOut);
}

// The window owns each shortcut, and they act while the window is active.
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
    // diagnosticsAction_ is read when the keys are pressed, so buildHeaderBar must have run by
    // then.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { diagnosticsAction_->toggle(); });
}

}  // namespace velk
