/*
 * Keeps the viewport grid, the recorded layout and the rail's layout buttons in step. A button or
 * a maximise request passes a check for MPR mode and then goes through applyViewportLayout, which
 * arranges the widgets and records the layout in the viewing state. The buttons are refreshed from
 * that state when it reports a layout change, so the state decides which one looks checked.
 */
#include "viewer/viewports/ViewportsController.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/mpr/MprState.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportGridLayout.h"
#include "viewer/viewports/ViewportGridSpec.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QToolButton>

namespace velk {

ViewportsController::ViewportsController(ViewingState& viewing, MprState& mpr,
                                         ViewportSet& viewports, QGridLayout& grid,
                                         const ToolRailControls& rail, QLabel& status,
                                         QObject* parent)
    : QObject(parent),
      viewing_(viewing),
      mpr_(mpr),
      viewports_(viewports),
      grid_(grid),
      status_(status),
      couplings_(*this) {
    // Entry i belongs to button i of rail.layouts, so both need the same order, and the rail may
    // have no more than these four buttons.
    const ViewportLayout layouts[] = {ViewportLayout::Quad, ViewportLayout::Single,
                                      ViewportLayout::SideBySide, ViewportLayout::PrimaryPlusThree};
    for (std::size_t i = 0; i < rail.layouts.size(); ++i) {
        couplings_.checked(
            rail.layouts[i],
            [this, layout = layouts[i]] { return viewing_.layout().layout == layout; },
            [this, layout = layouts[i]](bool) { setLayout(layout); });
    }
    // The callback uses couplings_, which is declared before the subscription and is therefore
    // destroyed after it.
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        if (changes & ViewingChange::Layout) couplings_.refresh();
    });
    viewports_.configureForMpr();
    applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);
    couplings_.refresh();
}

// The widgets are arranged before the state is written, so whoever hears of the layout change
// finds the grid already in its new shape.
void ViewportsController::applyViewportLayout(ViewportLayout layout, ViewportSlot primary) {
    ApplyViewportGrid(grid_, viewports_.slotWidgets(), ViewportGridSpec(layout, primary));
    viewing_.applyLayout(layout, primary);
}

void ViewportsController::configureViewportsForStudyMode(ViewMode mode, const QString& modality) {
    if (mode == ViewMode::TwoD) {
        // For example, " CT " becomes "CT", while a modality of blanks alone becomes "2D Study".
        const QString name = modality.trimmed();
        viewports_.configureForTwoD(name.isEmpty() ? QStringLiteral("2D Study") : name);
    } else {
        viewports_.configureForMpr();
    }
}

void ViewportsController::setLayout(ViewportLayout layout) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    applyViewportLayout(layout, ViewportSlotOf(mpr_.activePlane()));
    const std::string_view label = ViewportLayoutLabel(layout);
    status_.setText(QStringLiteral("Layout %1").arg(QString::fromUtf8(label.data(), label.size())));
}

void ViewportsController::toggleMaximisedViewport(MprPlane plane) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    const ViewportSlot slot = ViewportSlotOf(plane);
    // Both answers must be read before applyViewportLayout overwrites the recorded layout. If the
    // clicked view is not maximised yet, restoring is false and the status names the view; if it
    // is, the status reads "Layout restored".
    const bool restoring = viewing_.layout().isMaximised(slot);
    const ViewportLayout layout = viewing_.layout().layoutAfterMaximiseToggle(slot);
    // The clicked view becomes active even when the layout is being restored, so a later setLayout
    // builds its grid around the same view.
    mpr_.setActivePlane(plane);
    applyViewportLayout(layout, slot);
    status_.setText(restoring ? QStringLiteral("Layout restored")
                              : QStringLiteral("%1 maximised")
                                    .arg(QString::fromUtf8(MprViewPropertiesOf(plane).name)));
}

}  // namespace velk
