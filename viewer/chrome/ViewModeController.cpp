#include "viewer/chrome/ViewModeController.h"

#include "viewer/mpr/MprState.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/ViewportsController.h"

#include <utility>

namespace velk {

namespace {

// Holds the restoring flag for the duration of a switch and gives it back on every way out.
class RestoringGuard {
public:
    explicit RestoringGuard(ViewingState& viewing)
        : viewing_(viewing), previous_(viewing.restoringViewState()) {
        viewing_.setRestoringViewState(true);
    }
    ~RestoringGuard() { viewing_.setRestoringViewState(previous_); }
    RestoringGuard(const RestoringGuard&) = delete;
    RestoringGuard& operator=(const RestoringGuard&) = delete;

private:
    ViewingState& viewing_;
    bool previous_;
};

}  // namespace

ViewModeController::ViewModeController(ViewingState& viewing, const MprState& mpr,
                                       const OpenStudy& study, ViewportsController& viewports,
                                       const ChromeWidgets& chrome, QObject* parent)
    : QObject(parent),
      viewing_(viewing),
      mpr_(mpr),
      study_(study),
      viewports_(viewports),
      chrome_(chrome) {
    ApplyViewModeToChrome(ViewMode::None, {}, chrome_);
}

void ViewModeController::setViewMode(ViewMode mode, const QString& note) {
    const RestoringGuard restoring(viewing_);
    switch (mode) {
        case ViewMode::Mpr:
            viewing_.setFocused3DView(false);
            viewports_.applyViewportLayout(viewing_.layout().layout,
                                           ViewportSlotOf(mpr_.activePlane()));
            break;
        case ViewMode::TwoD:
            // The 2D review always starts with the window/level tool.
            viewing_.setToolMode(ToolMode::WindowLevel);
            viewports_.applyViewportLayout(ViewportLayout::Single, ViewportSlot::Axial);
            break;
        case ViewMode::None:
            viewports_.applyViewportLayout(ViewportLayout::Quad, ViewportSlot::Axial);
            break;
    }
    ChromeViewModeInput chrome;
    chrome.study = {study_.patientName, study_.studyInstanceUID, study_.modality, study_.studyDate};
    chrome.note = note;
    chrome.panoramicUpright = viewing_.twoDOrientation().panoramaUpright;
    ApplyViewModeToChrome(mode, chrome, chrome_);
    viewing_.setViewMode(mode);
    // On every switch, not only a change of mode: the next radiograph names its own view.
    viewports_.configureViewportsForStudyMode(mode, study_.modality);
}

}  // namespace velk
