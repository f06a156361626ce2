/*
 * Switches the window between MPR, 2D and empty modes. setViewMode records the mode, brings the
 * chrome in line, then sets layout, tools, slider and volume panel for that mode. A guard flag in
 * viewing_ stays raised throughout, so code that reads it can tell a switch from a user's change.
 */
#include "workstation/window/MainWindow.h"

#include "imaging/views/LevelWindowSlider.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/ChromeViewMode.h"
#include "viewer/viewports/ViewportSet.h"

#include <QSignalBlocker>
#include <QToolButton>

#include <utility>

namespace velk {

namespace {

// Holds the restoring guard for the duration of a switch and gives it back on every way out.
class RestoringGuard {
public:
    // Remembering the old value makes nesting work: an inner guard finds true and puts back true,
    // and only the outer one returns the flag to false.
    explicit RestoringGuard(bool& guard) : guard_(guard), previous_(std::exchange(guard, true)) {}
    ~RestoringGuard() { guard_ = previous_; }
    RestoringGuard(const RestoringGuard&) = delete;
    RestoringGuard& operator=(const RestoringGuard&) = delete;

private:
    // A reference, so the guarded flag must outlive this object.
    bool& guard_;
    bool previous_;
};

}  // namespace

void MainWindow::setViewMode(ViewMode mode, const QString& note) {
    // Set first, because the refresh and layout methods called below read it.
    viewing_.viewMode = mode;
    const RestoringGuard restoring(viewing_.restoringViewState);
    ChromeViewModeInput chrome;
    chrome.study = {study_.patientName, study_.studyInstanceUID, study_.modality, study_.studyDate};
    chrome.note = note;
    chrome.guideLinesShown = viewing_.guideLinesVisible;
    chrome.thickSlabOn = mpr_.slabEnabled();
    chrome.inverted = viewing_.invertTones;
    chrome.panoramicUpright = viewing_.panoramicUpright;
    // The header bar comes after the viewer area, whose build ends in None: the chrome is
    // in that state already then.
    if (headerBar_ != nullptr) {
        ApplyViewModeToChrome(mode, chrome, {headerBar_, viewerHeader_, toolRail_});
    }
    VolumePanel& panel = viewports_->volumePanel();
    switch (mode) {
        case ViewMode::Mpr: {
            viewing_.focused3DView = false;
            {
                // Unchecking the button here must not set off its own toggled handling.
                const QSignalBlocker blocker(panel.maximiseButton());
                panel.maximiseButton()->setChecked(false);
            }
            if (QWidget* view = panel.view()) view->show();
            levelWindowSlider_->hide();
            applyViewportLayout(viewing_.layout.layout, ViewportSlotOf(mpr_.activePlane()));
            // Setting the stored tool again rebuilds the tool stacks and rechecks the rail for the
            // MPR views.
            setToolMode(viewing_.toolMode);
            setActivePlane(mpr_.activePlane());
            refreshSliceIndicators();
            break;
        }
        case ViewMode::TwoD:
            syncFlipButtons();
            // A 2D study starts with window/level whatever tool was in use. The mode is set before
            // applyInteractionScheme and updateViewportCursors, which both read it.
            viewing_.toolMode = ToolMode::WindowLevel;
            viewing_.rotateMode = false;
            applyInteractionScheme();
            updateViewportCursors();
            refreshGuideOverlays();
            applyViewportLayout(ViewportLayout::Single, ViewportSlot::Axial);
            // The slider's manager always follows the top image.
            levelWindowSlider_->setVisible(
                levelWindowSlider_->levelWindowManager().levelWindow().has_value());
            break;
        case ViewMode::None:
            panel.reset();
            levelWindowSlider_->hide();
            applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);
            // With the mode already None this takes the MPR configuration, and it ends by
            // refreshing the guide overlays, so no separate refresh is needed.
            configureViewportsForStudyMode();
            updateViewportCursors();
            break;
    }
    applyThickSlab();
}

}  // namespace velk
