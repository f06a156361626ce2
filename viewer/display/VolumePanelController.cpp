/*
 * Links the 3D panel to the viewing state. A newly shown image and the panel's rendering switch
 * are recorded in that state, while mode changes come back through a subscription that shows the
 * view or resets the panel. The maximise button drives the focused 3D view: the state is set
 * first, then the viewport layout is derived from it. The camera is reset afterwards, once the new
 * layout has had its turn.
 */
#include "viewer/display/VolumePanelController.h"

#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/mpr/MprState.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/ViewportsController.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace velk {

VolumePanelController::VolumePanelController(ViewingState& viewing, const MprState& mpr,
                                             const OpenStudy& study, VolumePanel& panel,
                                             ViewportsController& viewports, QLabel& status,
                                             QObject* parent)
    : QObject(parent),
      viewing_(viewing),
      mpr_(mpr),
      study_(study),
      panel_(panel),
      viewports_(viewports),
      status_(status),
      couplings_(*this) {
    connect(&panel_, &VolumePanel::renderingSwitched, this,
            &VolumePanelController::onVolumeRenderingSwitched);
    couplings_.checked(
        panel_.maximiseButton(), [this] { return viewing_.focused3DView(); },
        [this](bool checked) { toggleFocused3DView(checked); });
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        if (changes & ViewingChange::Volume3D) couplings_.refresh();
        if (!(changes & ViewingChange::Mode)) return;
        // Other modes besides these two leave the panel and its node untouched.
        if (viewing_.viewMode() == ViewMode::Mpr) {
            if (QWidget* view = panel_.view()) view->show();
        } else if (viewing_.viewMode() == ViewMode::None) {
            panel_.reset();
        }
    });
}

void VolumePanelController::updateVolumePanel(const img::ImagePtr& image) {
    if (!image || !study_.imageNode) return;
    // showImage sets the switch with its signals blocked and emits no renderingSwitched, so the
    // state has to be told here, by the same rule of more than one slice.
    viewing_.setVolumeRenderingEnabled(image->dims()[2] > 1);
    // The fields are matched by position, so their order must stay that of VolumePanelStudy.
    panel_.showImage(study_.imageNode,
                     {study_.patientName, study_.studyInstanceUID, study_.seriesDescription,
                      study_.seriesInstanceUID, study_.modality});
}

void VolumePanelController::reset3DCamera() {
    img::VolumeView3D* view = panel_.view();
    if (view == nullptr) return;
    ResetVolumeCamera(view->renderer());
    view->update();
}

void VolumePanelController::onVolumeRenderingSwitched(bool on) {
    // The panel has already written the node's property by now; outside the MPR views the state
    // and the status line are simply not changed.
    if (viewing_.viewMode() != ViewMode::Mpr || !study_.imageNode) return;
    viewing_.setVolumeRenderingEnabled(on);
    status_.setText(on ? QStringLiteral("3D volume rendering enabled")
                       : QStringLiteral("3D volume rendering disabled"));
}

void VolumePanelController::toggleFocused3DView(bool checked) {
    if (viewing_.viewMode() != ViewMode::Mpr) return;
    viewing_.setFocused3DView(checked);
    applyFocusLayout();
    status_.setText(checked ? QStringLiteral("Focused 3D view")
                            : QStringLiteral("Restored MPR + 3D layout"));
    // The camera fits the view at the size the grid gives it, once laid out.
    QTimer::singleShot(0, this, &VolumePanelController::reset3DCamera);
}

void VolumePanelController::leaveFocused3DView() {
    // Unlike the button's path, this sets no status text and leaves the camera alone; when the 3D
    // view is not focused, the layout is not touched either.
    if (!viewing_.focused3DView()) return;
    viewing_.setFocused3DView(false);
    applyFocusLayout();
}

void VolumePanelController::applyFocusLayout() {
    if (viewing_.focused3DView()) {
        viewports_.applyViewportLayout(ViewportLayout::Single, ViewportSlot::Volume3D);
    } else {
        // Restores the last layout with several views and passes the slot of the active plane, so
        // the plane being worked on is the one selected.
        viewports_.applyViewportLayout(viewing_.layout().lastMultiViewLayout,
                                       ViewportSlotOf(mpr_.activePlane()));
    }
}

}  // namespace velk
