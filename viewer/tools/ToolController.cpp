/*
 * Keeps the tool buttons, the tool stacks and the cursors of the MPR views in step with the tool
 * mode held in ViewingState. A button click only writes the mode there through setToolMode; the
 * views and buttons are then updated from the subscription callback, so a mode set elsewhere takes
 * the same path. The constructor applies the scheme and refreshes the buttons once itself, for the
 * state that already stands.
 */
#include "viewer/tools/ToolController.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/state/ViewingState.h"
#include "viewer/tools/ToolStackSetup.h"
#include "viewer/viewports/ViewportSet.h"

#include <QToolButton>

#include <utility>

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
    // Reached only by a value outside the enumerators, since each case above returns.
    return Qt::ArrowCursor;
}

}  // namespace

ToolController::ToolController(ViewingState& viewing, ViewportSet& viewports,
                               ViewCoordinator& cameras, img::LevelWindowManager& levelWindows,
                               const ToolRailControls& rail, QObject* parent)
    : QObject(parent),
      viewing_(viewing),
      viewports_(viewports),
      cameras_(cameras),
      levelWindows_(levelWindows),
      couplings_(*this) {
    // The rotation button is the guide toggles': it only shows the rotation tool here.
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
        // The init-capture copies the mode, so the callbacks outlive the local table. The bool is
        // ignored: a click asks for this button's tool, never for none.
        couplings_.checked(
            button, [this, mode = mode] { return viewing_.toolMode() == mode; },
            [this, mode = mode](bool) { setToolMode(mode); });
    }
    // The callback uses this and couplings_; the subscription is the last member declared, so it
    // is destroyed first.
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        // Other viewing changes leave the tool stacks alone, so they are not rebuilt needlessly.
        if (!(changes & (ViewingChange::Tool | ViewingChange::Mode))) return;
        applyInteractionScheme();
        updateViewportCursors();
        couplings_.refresh();
    });
    applyInteractionScheme();
    couplings_.refresh();
}

void ToolController::setToolMode(ToolMode mode) {
    viewing_.setToolMode(mode);
}

void ToolController::applyInteractionScheme() {
    for (const MprPlane plane : kMprPlanes) {
        // Replaces the Scheme layer only, with a newly made tool on each call.
        SetUpToolStack(viewports_.view(plane), viewing_.toolMode(), cameras_, levelWindows_);
    }
}

// With Pan in Mpr or TwoD, each view and its render window get the open hand; in None both lose
// their own cursor.
void ToolController::updateViewportCursors() {
    const ViewMode mode = viewing_.viewMode();
    const bool showsStudy = mode == ViewMode::Mpr || mode == ViewMode::TwoD;
    const QCursor cursor = ToolCursorOf(viewing_.toolMode());
    for (const MprPlane plane : kMprPlanes) {
        img::SliceViewWidget& view = viewports_.view(plane);
        // The overlay's tool hands the view back the render window's cursor after a hover.
        for (QWidget* widget :
             {static_cast<QWidget*>(&view), static_cast<QWidget*>(view.renderWindow())}) {
            if (showsStudy) {
                widget->setCursor(cursor);
            } else {
                // Without a cursor of its own, a widget shows its parent's.
                widget->unsetCursor();
            }
        }
    }
}

}  // namespace velk
