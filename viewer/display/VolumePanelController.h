#pragma once

#include "imaging/core/Image.h"
#include "imaging/core/Subscription.h"
#include "viewer/state/ControlCouplings.h"

#include <QObject>

class QLabel;

namespace velk {

class MprState;
class ViewingState;
class ViewportsController;
class VolumePanel;
struct OpenStudy;

// The 3D panel beside the MPR views: the study it shows, its rendering switch, the focus on
// it (the 3D view alone in the grid) and its camera.
class VolumePanelController : public QObject {
    Q_OBJECT
public:
    VolumePanelController(ViewingState& viewing, const MprState& mpr, const OpenStudy& study,
                          VolumePanel& panel, ViewportsController& viewports, QLabel& status,
                          QObject* parent = nullptr);

    // The open study's image in the panel.
    void updateVolumePanel(const img::ImagePtr& image);
    void reset3DCamera();
    void toggleFocused3DView(bool checked);
    // Back to the MPR views beside the 3D panel, if the panel was focused.
    void leaveFocused3DView();

private:
    void onVolumeRenderingSwitched(bool on);
    void applyFocusLayout();

    ViewingState& viewing_;
    const MprState& mpr_;
    const OpenStudy& study_;
    VolumePanel& panel_;
    ViewportsController& viewports_;
    QLabel& status_;
    ControlCouplings couplings_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
