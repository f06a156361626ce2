/*
 * Ties the guide overlays on the three MPR views to the shared crosshair state, the slice
 * indicators in the header and the mouse cursors. A drag or wheel turn on an overlay changes mpr_,
 * then showCrosshairMove brings the indicators and overlays up to date and asks for a repaint.
 * Slice changes made by a view itself arrive through stepper subscriptions and take the same
 * refresh path. buildGuideOverlays has to run before the overlays can be refreshed.
 */
#include "workstation/window/MainWindow.h"

#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/display/ThickSlabControl.h"
#include "viewer/mpr/GuideDragActions.h"
#include "viewer/mpr/MprRotationTrace.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportSet.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace velk {

namespace {

QCursor ToolCursorOf(ToolMode mode) {
    switch (mode) {
        case ToolMode::WindowLevel:
            return MakeToolCursor(QStringLiteral("window-level"));
        case ToolMode::Crosshair:
            return MakeToolCursor(QStringLiteral("crosshair"));
        case ToolMode::Pan:
            return Qt::OpenHandCursor;
        case ToolMode::Scroll:
            return MakeToolCursor(QStringLiteral("scroll"));
        case ToolMode::Zoom:
            return MakeToolCursor(QStringLiteral("zoom"));
        case ToolMode::Rotate:
            return MakeToolCursor(QStringLiteral("rotate"));
        case ToolMode::Length:
        case ToolMode::Angle:
        case ToolMode::Probe:
        case ToolMode::RectangleRoi:
        case ToolMode::EllipseRoi:
            return Qt::CrossCursor;
    }
    // The switch has no default, so a value outside the listed modes ends here with the plain
    // arrow.
    return Qt::ArrowCursor;
}

// The plane whose guide the overlay reported: guide A's or guide B's.
MprPlane DraggedPlaneOf(MprPlane own, GuideHoverAxis axis) {
    // The two planes come in a fixed order, A then B, the same order buildGuideOverlays uses for
    // the colours, so the dragged line and its colour refer to one plane.
    const auto [planeA, planeB] = GuidePlanesOf(own);
    return axis == GuideHoverAxis::GuideA ? planeA : planeB;
}

}  // namespace

// Creates one overlay per plane, coloured by the two planes its guides stand for. The overlay is
// stored in guideOverlays_ before wireGuideOverlay is called, because that method fetches it from
// there.
void MainWindow::buildGuideOverlays() {
    for (const MprPlane plane : kMprPlanes) {
        img::SliceViewWidget& view = viewports_->view(plane);
        auto* overlay = new MprGuideOverlay(view);
        const auto [planeA, planeB] = GuidePlanesOf(plane);
        overlay->model().colourA = GuideColourOf(planeA);
        overlay->model().colourB = GuideColourOf(planeB);
        guideOverlays_[MprPlaneIndex(plane)] = overlay;
        wireGuideOverlay(plane);
        // The overlays' centres are display points of their view's picture: they move with
        // its size, once the picture's camera has taken it (a filter of the resize event
        // would run before, and map the crosshair with the old size).
        connect(view.renderWindow(), &img::SliceView::viewportResized, this,
                &MainWindow::refreshGuideOverlays);
        // A slice the view pages to on its own moves the crosshair and the indicators.
        sliceSubscriptions_[MprPlaneIndex(plane)] =
            view.sliceNavigationController().stepper().subscribe(
                [this] { refreshSliceIndicators(); });
    }
}

// Connects one overlay's gestures to the MPR state. The callbacks capture the overlay object
// itself and the plane by value, so they stay valid after this method returns, for as long as the
// overlay lives. Line, slab and wheel gestures first make their own plane active; dragging the
// centre or rotating leaves the active plane alone.
void MainWindow::wireGuideOverlay(MprPlane own) {
    MprGuideOverlay& overlay = *guideOverlays_[MprPlaneIndex(own)];
    GuideOverlayTool& tool = overlay.tool();
    tool.centreDragCallback = [this, &overlay](const QPointF& position) {
        MoveCrosshairFromCentreDrag(mpr_, overlay, position);
        showCrosshairMove();
    };
    tool.rotateCallback = [this, own](GuideHoverAxis, double increment) {
        // A refused rotation ends here, with no trace and no repaint.
        if (!mpr_.rotateGuides(own, increment)) return;
        // The trace takes the opposite sign: an increment of 2 is recorded as -2.
        TraceMprRotation(mpr_, own, -increment);
        showCrosshairMove();
        // Runs once the event loop is reached again. The mode is checked then, not now, because
        // the study may have been closed in between.
        QTimer::singleShot(0, this, [this] {
            if (viewing_.viewMode == ViewMode::Mpr) refreshGuideOverlays();
        });
    };
    tool.lineDragCallback = [this, own, &overlay](GuideHoverAxis axis, const QPointF& from,
                                                  const QPointF& to) {
        setActivePlane(own);
        MoveCrosshairFromDrag(mpr_, DraggedPlaneOf(own, axis), overlay, from, to);
        showCrosshairMove();
    };
    tool.slabCallback = [this, own](GuideHoverAxis axis, double distance) {
        setActivePlane(own);
        img::SliceViewWidget& view = viewports_->view(own);
        AdjustSlabFromDrag(mpr_, DraggedPlaneOf(own, axis), distance,
                           &view.renderWindow()->renderer(), view.devicePixelRatioF());
        applyThickSlab();
    };
    tool.wheelCallback = [this, own, &overlay](double notches, Qt::KeyboardModifiers modifiers) {
        setActivePlane(own);
        ScrollPlaneByWheel(mpr_, own, overlay, notches, modifiers);
        showCrosshairMove();
    };
}

// Indicators and overlays are refreshed before the repaint is requested, so the slice views are
// drawn with the new position.
void MainWindow::showCrosshairMove() {
    refreshSliceIndicators();
    rendering_->requestUpdateSliceViews();
}

void MainWindow::refreshGuideOverlays() {
    // The first entry stands for the whole set, which buildGuideOverlays fills in one pass.
    if (guideOverlays_[0] == nullptr) return;
    GuideOverlayInputs inputs;
    inputs.toolMode = viewing_.toolMode;
    inputs.viewMode = viewing_.viewMode;
    inputs.guideLinesShown = viewing_.guideLinesVisible;
    inputs.overlaysShown = viewing_.overlaysVisible;
    inputs.study = {study_.patientName, study_.studyInstanceUID, study_.modality, study_.studyDate,
                    study_.seriesDescription};
    inputs.levelWindow = viewing_.levelWindow;
    // The tool rail may not exist yet; the slab method then keeps its default value.
    if (toolRail_ != nullptr) inputs.slabMethod = toolRail_->controls().slabMethod->currentText();
    for (const MprPlane plane : kMprPlanes) {
        // One inputs object serves all the views; only the plane changes from turn to turn.
        inputs.plane = plane;
        UpdateViewportOverlay(*guideOverlays_[MprPlaneIndex(plane)], mpr_, inputs);
    }
}

void MainWindow::refreshSliceIndicators() {
    // The rotation refreshes once it has re-oriented every view; the header comes last.
    if (mpr_.applyingMprRotation() || headerBar_ == nullptr || !viewports_) return;
    if (viewing_.viewMode == ViewMode::Mpr) {
        // The crosshair first takes over the slices' positions, so that a baseline captured next,
        // when the MPR basis is not valid, starts from the current slices.
        mpr_.syncCrosshairToSlices();
        if (!mpr_.mprBasisValid()) mpr_.captureMprOrthogonalBaseline();
    }
    StudyControlsGroup& group = *headerBar_->studyControls();
    for (const MprPlane plane : kMprPlanes) {
        const int index = MprPlaneIndex(plane);
        const img::Stepper& stepper = viewports_->view(plane).sliceNavigationController().stepper();
        // Positions are shown from 1. With 120 steps, pos 119 gives "120/120"; with 0 steps the
        // total is raised to 1 and pos 0 gives "1/1", so the spin box never gets a maximum of 0.
        const int total = std::max(stepper.steps(), 1);
        const int position = std::min(total, stepper.pos() + 1);
        group.sliceLabels()[index]->setText(
            QStringLiteral("%1 %2/%3")
                .arg(QString::fromUtf8(MprViewPropertiesOf(plane).name))
                .arg(position)
                .arg(total));
        QSpinBox* slice = group.sliceSpinBoxes()[index];
        // Without the blocker, setValue would emit valueChanged and the refresh could come back as
        // a request to step.
        const QSignalBlocker blocker(slice);
        // The maximum goes first because a spin box clamps its value: on a change from 40 to 120
        // slices, position 100 would be cut to 40.
        slice->setMaximum(total);
        slice->setValue(position);
    }
    refreshGuideOverlays();
}

void MainWindow::updateViewportCursors() {
    if (!viewports_) return;
    // In any other mode the tool cursor is removed, and the widgets fall back to the cursor of
    // their parent.
    const bool showsStudy =
        viewing_.viewMode == ViewMode::Mpr || viewing_.viewMode == ViewMode::TwoD;
    const QCursor cursor = ToolCursorOf(viewing_.toolMode);
    for (const MprPlane plane : kMprPlanes) {
        img::SliceViewWidget& view = viewports_->view(plane);
        // The overlay's tool hands the view back the render window's cursor after a hover.
        for (QWidget* widget :
             {static_cast<QWidget*>(&view), static_cast<QWidget*>(view.renderWindow())}) {
            if (showsStudy) {
                widget->setCursor(cursor);
            } else {
                widget->unsetCursor();
            }
        }
    }
}

}  // namespace velk
