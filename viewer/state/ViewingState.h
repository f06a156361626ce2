#pragma once

#include "imaging/core/LevelWindow.h"
#include "imaging/core/ObserverList.h"
#include "imaging/core/Subscription.h"
#include "viewer/state/ToolModeTable.h"
#include "viewer/state/TwoDOrientationFlags.h"
#include "viewer/state/ViewMode.h"
#include "viewer/state/ViewportLayoutState.h"

#include <QFlags>

#include <functional>
#include <utility>

namespace velk {

// What a change of the viewing state touched, so that each observer redoes only its part.
enum class ViewingChange : unsigned {
    Mode = 1u << 0,
    Layout = 1u << 1,
    Tool = 1u << 2,  // the tool and the rotation mode
    LevelWindow = 1u << 3,
    GuideLines = 1u << 4,
    Overlays = 1u << 5,  // corner texts, orientation letters and scale bar
    Tones = 1u << 6,
    Orientation2D = 1u << 7,  // the 2D review's mirror, flip and upright flags
    Volume3D = 1u << 8,       // the 3D panel's rendering switch and focus
};
Q_DECLARE_FLAGS(ViewingChanges, ViewingChange)

// How the workspace shows its study, besides the MPR geometry (which MprState holds): the
// mode, the layout, the tool, the window/level, the 2D review's flags and the 3D panel's.
// Every setter that changes a value tells the subscribers once, after the change.
class ViewingState {
public:
    img::Subscription subscribe(std::function<void(ViewingChanges)> observer) {
        return observers_.subscribe(std::move(observer));
    }

    ViewMode viewMode() const { return viewMode_; }
    void setViewMode(ViewMode mode) { assign(viewMode_, mode, ViewingChange::Mode); }

    const ViewportLayoutState& layout() const { return layout_; }
    void applyLayout(ViewportLayout layout, ViewportSlot primary);

    ToolMode toolMode() const { return toolMode_; }
    bool rotateMode() const { return toolMode_ == ToolMode::Rotate; }
    void setToolMode(ToolMode mode) { assign(toolMode_, mode, ViewingChange::Tool); }

    bool guideLinesVisible() const { return guideLinesVisible_; }
    void setGuideLinesVisible(bool visible) {
        assign(guideLinesVisible_, visible, ViewingChange::GuideLines);
    }
    bool overlaysVisible() const { return overlaysVisible_; }
    void setOverlaysVisible(bool visible) {
        assign(overlaysVisible_, visible, ViewingChange::Overlays);
    }

    const img::LevelWindow& levelWindow() const { return levelWindow_; }
    void setLevelWindow(const img::LevelWindow& levelWindow) {
        assign(levelWindow_, levelWindow, ViewingChange::LevelWindow);
    }

    bool invertTones() const { return invertTones_; }
    void setInvertTones(bool inverted) { assign(invertTones_, inverted, ViewingChange::Tones); }

    const TwoDOrientationFlags& twoDOrientation() const { return twoDOrientation_; }
    void setTwoDOrientation(const TwoDOrientationFlags& flags) {
        assign(twoDOrientation_, flags, ViewingChange::Orientation2D);
    }

    bool volumeRenderingEnabled() const { return volumeRenderingEnabled_; }
    void setVolumeRenderingEnabled(bool enabled) {
        assign(volumeRenderingEnabled_, enabled, ViewingChange::Volume3D);
    }
    bool focused3DView() const { return focused3DView_; }
    void setFocused3DView(bool focused) {
        assign(focused3DView_, focused, ViewingChange::Volume3D);
    }

    // Set while a stored view state or a mode switch is applied: nothing is saved meanwhile.
    bool restoringViewState() const { return restoringViewState_; }
    void setRestoringViewState(bool restoring) { restoringViewState_ = restoring; }

    // The 2D review's flags and the 3D panel's back to their start, for a study change.
    void clearStudyFlags();

private:
    template <typename T>
    void assign(T& field, T value, ViewingChange change) {
        if (field == value) return;
        field = std::move(value);
        observers_.notify(change);
    }

    ViewMode viewMode_ = ViewMode::None;
    ViewportLayoutState layout_;
    ToolMode toolMode_ = ToolMode::Crosshair;
    bool restoringViewState_ = false;
    bool guideLinesVisible_ = true;
    bool overlaysVisible_ = true;
    img::LevelWindow levelWindow_;
    bool invertTones_ = false;
    TwoDOrientationFlags twoDOrientation_;
    bool volumeRenderingEnabled_ = false;
    bool focused3DView_ = false;
    img::ObserverList<ViewingChanges> observers_;
};

}  // namespace velk

Q_DECLARE_OPERATORS_FOR_FLAGS(velk::ViewingChanges)
