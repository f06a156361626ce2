#pragma once

#include "imaging/core/Subscription.h"
#include "viewer/state/ControlCouplings.h"

#include <QObject>

class QLabel;

namespace velk {

class MprState;
class ViewingState;
struct ToolRailControls;

// The thick slab of the MPR views: the rail's switch, method and thickness show the MPR
// state's slab, however it changed (a control, a key or a drag of a slab handle), and the
// views and the header's label follow it.
class ThickSlabController : public QObject {
    Q_OBJECT
public:
    ThickSlabController(MprState& mpr, ViewingState& viewing, const ToolRailControls& rail,
                        QLabel& viewStateLabel, QLabel& status, QObject* parent = nullptr);

    void toggleThickSlab(bool on);
    void onSlabModeChanged(unsigned method);
    void onSlabThicknessChanged(int sliceCount);
    void stepSlabThickness(int delta);

private:
    void applyThickSlab();
    void updateThickSlabLabel();

    MprState& mpr_;
    ViewingState& viewing_;
    QLabel& viewStateLabel_;
    QLabel& status_;
    ControlCouplings couplings_;
    img::Subscription mprSubscription_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
