#pragma once

#include "imaging/core/Subscription.h"
#include "viewer/state/ControlCouplings.h"
#include "viewer/state/ToolModeTable.h"

#include <QObject>

namespace velk {

class ViewCoordinator;
class ViewingState;
class ViewportSet;
struct ToolRailControls;

namespace img {
class LevelWindowManager;
}

// The interaction tool of the three views: the rail's tool buttons show it, and each view's
// tool stack and cursor follow it and the view mode.
class ToolController : public QObject {
    Q_OBJECT
public:
    ToolController(ViewingState& viewing, ViewportSet& viewports, ViewCoordinator& cameras,
                   img::LevelWindowManager& levelWindows, const ToolRailControls& rail,
                   QObject* parent = nullptr);

    void setToolMode(ToolMode mode);

private:
    void applyInteractionScheme();
    void updateViewportCursors();

    ViewingState& viewing_;
    ViewportSet& viewports_;
    ViewCoordinator& cameras_;
    img::LevelWindowManager& levelWindows_;
    ControlCouplings couplings_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
