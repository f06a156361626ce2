#pragma once

#include "imaging/core/Subscription.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/state/ControlCouplings.h"
#include "viewer/state/ViewMode.h"
#include "viewer/state/ViewportLayout.h"

#include <QObject>

class QGridLayout;
class QLabel;

namespace velk {

class MprState;
class ViewingState;
class ViewportSet;
struct ToolRailControls;

// The viewport grid: which layout it shows around which primary viewport, the rail's layout
// buttons that show it, and maximising a view and back.
class ViewportsController : public QObject {
    Q_OBJECT
public:
    ViewportsController(ViewingState& viewing, MprState& mpr, ViewportSet& viewports,
                        QGridLayout& grid, const ToolRailControls& rail, QLabel& status,
                        QObject* parent = nullptr);

    void applyViewportLayout(ViewportLayout layout, ViewportSlot primary);
    // The views set up for the mode just entered: the 2D review's one view shows the image as
    // stored and is named by the modality; otherwise the three MPR views.
    void configureViewportsForStudyMode(ViewMode mode, const QString& modality);
    // A layout chosen by the user: in MPR only, around the active plane's view.
    void setLayout(ViewportLayout layout);
    void toggleMaximisedViewport(MprPlane plane);

private:
    ViewingState& viewing_;
    MprState& mpr_;
    ViewportSet& viewports_;
    QGridLayout& grid_;
    QLabel& status_;
    ControlCouplings couplings_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
