#pragma once

#include "imaging/core/Subscription.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/state/ControlCouplings.h"

#include <QObject>

#include <array>

class QLabel;

namespace velk {

class MprGuideOverlay;
class MprState;
class StudyControlsGroup;
class ViewCoordinator;
class ViewingState;
class ViewportSet;
struct OpenStudy;
struct ToolRailControls;

namespace img {
class DataStorage;
class RenderingManager;
}  // namespace img

// The MPR workspace: the guide overlays over the three views and what their input does to the
// MPR state, the slice indicators and steppers of the header and the rail, the active plane,
// and the crosshair, rotation and overlay switches. The overlays, indicators and views follow
// the MPR and viewing states' announcements; input only ever operates on the states.
class MprWorkspaceController : public QObject {
    Q_OBJECT
public:
    MprWorkspaceController(MprState& mpr, ViewingState& viewing, const OpenStudy& study,
                           img::DataStorage& dataStorage, img::RenderingManager& rendering,
                           ViewportSet& viewports, ViewCoordinator& cameras,
                           StudyControlsGroup& header, const ToolRailControls& rail, QLabel& status,
                           QObject* parent = nullptr);

    void setActivePlane(MprPlane plane);
    void centreCrosshair();
    void stepActivePlaneSlice(int delta);
    void onSliceSpinBoxChanged(MprPlane plane, int value);
    // checked is the state the clicked button now shows.
    void toggleRotationMode(bool checked);
    void toggleCrosshair(bool checked);
    void toggleOverlays();
    void refreshGuideOverlays();
    void refreshSliceIndicators();

    MprGuideOverlay& guideOverlay(MprPlane plane) const {
        return *guideOverlays_[MprPlaneIndex(plane)];
    }

private:
    void buildGuideOverlays();
    void wireGuideOverlay(MprPlane own);
    void bindControls(const ToolRailControls& rail);
    void observeStates();
    void showActivePlane();

    MprState& mpr_;
    ViewingState& viewing_;
    const OpenStudy& study_;
    img::DataStorage& dataStorage_;
    img::RenderingManager& rendering_;
    ViewportSet& viewports_;
    StudyControlsGroup& header_;
    const ToolRailControls& rail_;
    QLabel& status_;
    std::array<MprGuideOverlay*, 3> guideOverlays_{};
    ControlCouplings couplings_;
    img::Subscription mprSubscription_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
