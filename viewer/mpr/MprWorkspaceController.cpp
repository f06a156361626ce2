/*
 * Joins the controls of the header and the rail to the MPR and viewing states. Input goes through
 * the couplings and button clicks into a state or a view's stepper, and the subscriptions made in
 * observeStates() then bring labels, buttons, overlays and pictures up to date. The input handlers
 * themselves write only the badges and the status line. The constructor hands the renderers to the
 * MPR state, builds the overlays and binds the controls before the first refresh reads them.
 */
#include "viewer/mpr/MprWorkspaceController.h"

#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportSet.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace velk {

namespace {

// What the overlays show besides the MPR geometry.
constexpr ViewingChanges kOverlayInputs = ViewingChange::Mode | ViewingChange::Tool |
                                          ViewingChange::GuideLines | ViewingChange::Overlays |
                                          ViewingChange::LevelWindow;

// A slice of the view's stepper: its 1-based position and the count, 1 of 1 while no image is
// shown.
struct SliceIndicator {
    int position = 1;
    int total = 1;
};

SliceIndicator SliceIndicatorOf(img::SliceViewWidget& view, bool imageShown) {
    if (!imageShown) return {};
    const img::Stepper& stepper = view.sliceNavigationController().stepper();
    // A stepper without steps counts as one, so that the label still reads 1 of 1.
    const int total = std::max(stepper.steps(), 1);
    // Stepper positions start at 0: position 4 of 20 shows as 5, and a position past the end is
    // held at 20.
    return {std::min(total, stepper.pos() + 1), total};
}

}  // namespace

MprWorkspaceController::MprWorkspaceController(
    MprState& mpr, ViewingState& viewing, const OpenStudy& study, img::DataStorage& dataStorage,
    img::RenderingManager& rendering, ViewportSet& viewports, ViewCoordinator& cameras,
    StudyControlsGroup& header, const ToolRailControls& rail, QLabel& status, QObject* parent)
    : QObject(parent),
      mpr_(mpr),
      viewing_(viewing),
      study_(study),
      dataStorage_(dataStorage),
      rendering_(rendering),
      viewports_(viewports),
      header_(header),
      rail_(rail),
      status_(status),
      couplings_(*this) {
    for (const MprPlane plane : kMprPlanes) {
        mpr_.setView(plane, &viewports_.view(plane).renderWindow()->renderer());
    }
    // The listener reaches guideOverlay(), which dereferences pointers that start out null, so no
    // camera may move before the overlays are built.
    cameras.setCamerasMovedListener([this] { refreshGuideOverlays(); });
    buildGuideOverlays();
    bindControls(rail);
    observeStates();
    couplings_.refresh();
    refreshGuideOverlays();
}

void MprWorkspaceController::bindControls(const ToolRailControls& rail) {
    for (const MprPlane plane : kMprPlanes) {
        const int index = MprPlaneIndex(plane);
        // Outside MPR mode no plane button shows as checked, although the state still has an
        // active plane.
        const auto active = [this, plane] {
            return viewing_.viewMode() == ViewMode::Mpr && mpr_.activePlane() == plane;
        };
        // The button's new checked state is ignored: a click chooses the plane and does not switch
        // it off.
        const auto choose = [this, plane](bool) { setActivePlane(plane); };
        couplings_.checked(rail.planes[index], active, choose);
        couplings_.checked(header_.planeButtons()[index], active, choose);
        // The two getters read the stepper afresh, so the box can follow slices changed elsewhere.
        // All its numbers are 1-based.
        couplings_.value(
            header_.sliceSpinBoxes()[index],
            [this, plane] {
                return SliceIndicatorOf(viewports_.view(plane), study_.imageNode != nullptr)
                    .position;
            },
            [this, plane](int value) { onSliceSpinBoxChanged(plane, value); },
            [this, plane] {
                return SliceIndicatorOf(viewports_.view(plane), study_.imageNode != nullptr).total;
            });
    }
    const auto guideLines = [this] { return viewing_.guideLinesVisible(); };
    const auto toggleGuideLines = [this](bool checked) { toggleCrosshair(checked); };
    couplings_.checked(rail.mprLines, guideLines, toggleGuideLines);
    couplings_.checked(header_.crosshairButton(), guideLines, toggleGuideLines);
    couplings_.checked(
        rail.mprRotate, [this] { return viewing_.rotateMode(); },
        [this](bool checked) { toggleRotationMode(checked); });
    // The first pair spells out its type so that the braced list can be deduced; the other entries
    // convert to it.
    for (const auto& [button, delta] :
         {std::pair<QAbstractButton*, int>{header_.previousButton(), -1},
          {header_.nextButton(), +1},
          {rail.previous, -1},
          {rail.next, +1}}) {
        // The init-capture copies delta, since a C++17 lambda cannot capture a structured binding
        // by name and the pair is gone when the click comes.
        connect(button, &QAbstractButton::clicked, this,
                [this, delta = delta] { stepActivePlaneSlice(delta); });
    }
}

void MprWorkspaceController::observeStates() {
    mprSubscription_ = mpr_.subscribe([this](MprChanges changes) {
        if (changes & MprChange::ActivePlane) showActivePlane();
        // This refreshes the couplings too, which is how the plane buttons follow a change of the
        // active plane.
        refreshSliceIndicators();
        refreshGuideOverlays();
        // A change of the active plane or the slab alone requests no rendering here.
        if (changes & (MprChange::Crosshair | MprChange::Slices | MprChange::Basis)) {
            rendering_.requestUpdateSliceViews();
        }
    });
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        if (changes & ViewingChange::Mode) {
            // The rotation starts from the straight planes the views show when MPR begins.
            if (viewing_.viewMode() == ViewMode::Mpr && !mpr_.mprBasisValid()) {
                // A basis that is still valid is left alone, so returning to MPR does not start
                // over.
                mpr_.captureMprOrthogonalBaseline();
            }
            showActivePlane();
            refreshSliceIndicators();
        }
        // The plane buttons depend on the mode, the rotate button on the tool and the crosshair
        // buttons on the guide lines.
        if (changes & (ViewingChange::Mode | ViewingChange::Tool | ViewingChange::GuideLines)) {
            couplings_.refresh();
        }
        if (changes & kOverlayInputs) refreshGuideOverlays();
    });
}

void MprWorkspaceController::refreshGuideOverlays() {
    GuideOverlayInputs inputs;
    inputs.toolMode = viewing_.toolMode();
    inputs.viewMode = viewing_.viewMode();
    inputs.guideLinesShown = viewing_.guideLinesVisible();
    inputs.overlaysShown = viewing_.overlaysVisible();
    inputs.study = {study_.patientName, study_.studyInstanceUID, study_.modality, study_.studyDate,
                    study_.seriesDescription};
    inputs.levelWindow = viewing_.levelWindow();
    // The wording comes from the combo box's current entry, not from the number kept in the MPR
    // state.
    inputs.slabMethod = rail_.slabMethod->currentText();
    // Everything but the plane is common to the three views, so one set of inputs serves them all.
    for (const MprPlane plane : kMprPlanes) {
        inputs.plane = plane;
        UpdateViewportOverlay(guideOverlay(plane), mpr_, inputs);
    }
}

void MprWorkspaceController::refreshSliceIndicators() {
    const bool imageShown = study_.imageNode != nullptr;
    for (const MprPlane plane : kMprPlanes) {
        const SliceIndicator slice = SliceIndicatorOf(viewports_.view(plane), imageShown);
        header_.sliceLabels()[MprPlaneIndex(plane)]->setText(
            QStringLiteral("%1 %2/%3")
                .arg(QString::fromUtf8(MprViewPropertiesOf(plane).name))
                .arg(slice.position)
                .arg(slice.total));
    }
    // The spin boxes get their position and total through the couplings, so this keeps them in
    // step with the labels.
    couplings_.refresh();
}

void MprWorkspaceController::showActivePlane() {
    const MprPlane plane = mpr_.activePlane();
    viewports_.paintLast(plane);
    // Outside MPR mode the badge keeps whatever text it has.
    if (viewing_.viewMode() == ViewMode::Mpr) {
        header_.infoBadge()->setText(
            QStringLiteral("Active plane: %1").arg(MprViewPropertiesOf(plane).name));
    }
}

// Only the state changes here; the buttons, the badge and the paint order follow through the
// subscription.
void MprWorkspaceController::setActivePlane(MprPlane plane) {
    mpr_.setActivePlane(plane);
}

// Leaves the crosshair where it is when the storage is empty or yields no bounds.
void MprWorkspaceController::centreCrosshair() {
    if (dataStorage_.empty()) return;
    if (const auto bounds = dataStorage_.computeBoundingGeometry()) {
        mpr_.applyCrosshairPosition(bounds->centre());
    }
}

void MprWorkspaceController::stepActivePlaneSlice(int delta) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    img::Stepper& stepper =
        viewports_.view(mpr_.activePlane()).sliceNavigationController().stepper();
    stepper.setPos(stepper.pos() + delta);
}

void MprWorkspaceController::onSliceSpinBoxChanged(MprPlane plane, int value) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    img::Stepper& stepper = viewports_.view(plane).sliceNavigationController().stepper();
    // Turns the 1-based number back into a stepper position: 5 becomes 4, and both 1 and 0 become
    // 0.
    stepper.setPos(std::max(value - 1, 0));
}

void MprWorkspaceController::toggleRotationMode(bool checked) {
    // Rotation brings the guide lines with it, but leaving rotation does not hide them again.
    if (checked) viewing_.setGuideLinesVisible(true);
    // Leaving rotation lands on the crosshair tool, whatever was current before.
    viewing_.setToolMode(checked ? ToolMode::Rotate : ToolMode::Crosshair);
    if (viewing_.viewMode() == ViewMode::Mpr) {
        header_.orientationBadge()->setText(checked ? QStringLiteral("Rotation mode enabled")
                                                    : QStringLiteral("Crosshair mode enabled"));
    }
    status_.setText(checked ? QStringLiteral("MPR rotation mode enabled")
                            : QStringLiteral("MPR crosshair mode enabled"));
}

// The guide lines switch in every mode, while the crosshair, badge and status line change in MPR
// mode only. Switching on moves the crosshair to the centre of the data's bounds, so an earlier
// position does not come back.
void MprWorkspaceController::toggleCrosshair(bool checked) {
    viewing_.setGuideLinesVisible(checked);
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    if (checked) centreCrosshair();
    header_.orientationBadge()->setText(checked ? QStringLiteral("Crosshair enabled")
                                                : QStringLiteral("Crosshair disabled"));
    status_.setText(checked ? QStringLiteral("MPR crosshair enabled")
                            : QStringLiteral("MPR crosshair disabled"));
    rendering_.requestUpdateAll();
}

void MprWorkspaceController::toggleOverlays() {
    viewing_.setOverlaysVisible(!viewing_.overlaysVisible());
    // Read back after the change, so the text names the new state.
    status_.setText(viewing_.overlaysVisible() ? QStringLiteral("Overlays shown")
                                               : QStringLiteral("Overlays hidden"));
}

}  // namespace velk
