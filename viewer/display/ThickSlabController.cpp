/*
 * Keeps the rail's slab controls, the MPR state, the plane views and the header label in step.
 * Control handlers and key steps only write the MPR state; its subscription then refreshes the
 * controls, reslices the views and rewrites the label. A change of view mode takes a second
 * subscription, since the effective slab depends on the mode too. The final refresh in the
 * constructor gives the controls their first values.
 */
#include "viewer/display/ThickSlabController.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/display/ThickSlabControl.h"
#include "viewer/mpr/MprState.h"
#include "viewer/state/ViewingState.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace velk {

ThickSlabController::ThickSlabController(MprState& mpr, ViewingState& viewing,
                                         const ToolRailControls& rail, QLabel& viewStateLabel,
                                         QLabel& status, QObject* parent)
    : QObject(parent),
      mpr_(mpr),
      viewing_(viewing),
      viewStateLabel_(viewStateLabel),
      status_(status),
      couplings_(*this) {
    couplings_.checked(
        rail.thickSlab, [this] { return mpr_.slabEnabled(); },
        [this](bool on) { toggleThickSlab(on); });
    couplings_.itemData(
        rail.slabMethod, [this] { return mpr_.slabMethod(); },
        [this](unsigned method) { onSlabModeChanged(method); });
    // The spin box speaks in whole slices of the active plane, the state in half-slices: 2
    // half-slices are shown as 5.
    couplings_.value(
        rail.slabThickness,
        [this] { return SlabSliceCount(mpr_.slabHalfSlices(mpr_.activePlane())); },
        [this](int count) { onSlabThicknessChanged(count); });
    const auto slabAdjustable = [this] {
        return viewing_.viewMode() == ViewMode::Mpr && mpr_.slabEnabled();
    };
    couplings_.enabled(rail.slabMethod, slabAdjustable);
    couplings_.enabled(rail.slabThickness, slabAdjustable);

    mprSubscription_ = mpr_.subscribe([this](MprChanges changes) {
        // The active plane matters here because the thickness control shows that plane's value.
        // The views use each plane's own half-slices, so a change of active plane alone needs no
        // reslice.
        if (!(changes & (MprChange::Slab | MprChange::ActivePlane))) return;
        couplings_.refresh();
        if (!(changes & MprChange::Slab)) return;
        applyThickSlab();
        updateThickSlabLabel();
    });
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        if (!(changes & ViewingChange::Mode)) return;
        couplings_.refresh();
        applyThickSlab();
    });
    couplings_.refresh();
}

void ThickSlabController::toggleThickSlab(bool on) {
    mpr_.setSlabEnabled(on);
    // The text is read back from the state, so it has to be built after the switch is set.
    status_.setText(ThickSlabToggleStatusText(mpr_));
}

void ThickSlabController::onSlabModeChanged(unsigned method) {
    mpr_.setSlabMethod(method);
}

void ThickSlabController::onSlabThicknessChanged(int sliceCount) {
    SetSlabThicknessFromSpinBox(mpr_, sliceCount);
}

void ThickSlabController::stepSlabThickness(int delta) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    // Switching the slab on and widening it is one change of the views.
    const MprState::AnnouncementGroup change(mpr_);
    StepSlabThickness(mpr_, delta);
}

void ThickSlabController::applyThickSlab() {
    // The views whose slab changed ask for their repaint; the others keep their pictures.
    ApplyThickSlabToViews(mpr_, viewing_.viewMode());
}

void ThickSlabController::updateThickSlabLabel() {
    // Outside the MPR views the label is left as it is.
    if (viewing_.viewMode() == ViewMode::Mpr) viewStateLabel_.setText(ThickSlabLabelText(mpr_));
}

}  // namespace velk
