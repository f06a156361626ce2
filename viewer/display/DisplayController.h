#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/Subscription.h"
#include "viewer/state/ControlCouplings.h"
#include "viewer/state/TwoDOrientationFlags.h"

#include <QObject>

class QLabel;

namespace velk {

class MprState;
class StudyControlsGroup;
class ViewerHeader;
class ViewingState;
class ViewportSet;
class VolumePanelController;
struct OpenStudy;
struct ToolRailControls;

namespace img {
class DataStorage;
class LevelWindowSlider;
class RenderingManager;
}  // namespace img

// How the open image is shown: window/level and its presets, inverted tones, the 2D review's
// mirror, flip and turn, fitting the views to the data and resetting them.
class DisplayController : public QObject {
    Q_OBJECT
public:
    // The header's view controls and badges that display changes name.
    struct Widgets {
        StudyControlsGroup& header;
        ViewerHeader& viewerHeader;
        const ToolRailControls& rail;
        img::LevelWindowSlider& levelWindowSlider;
        QLabel& status;
    };

    DisplayController(ViewingState& viewing, MprState& mpr, const OpenStudy& study,
                      img::DataStorage& dataStorage, img::RenderingManager& rendering,
                      ViewportSet& viewports, VolumePanelController& volumePanel,
                      const Widgets& widgets, QObject* parent = nullptr);

    // The open image's default window/level, for a new display.
    void resetWindowLevel();
    void applyWindowPreset(int n);
    void applyImageLookupTable();
    void toggleInvertTones(bool inverted);
    void toggleMirrorLeftRight(bool mirrored);
    void toggleFlipTopBottom(bool flipped);
    void toggle2DFlips();
    // Shows the 2D review's image as its flags say, with the header's texts for them.
    void apply2DOrientation();
    void fitViewsToData();
    void resetViews();

private:
    void bindControls();
    void onWindowLevelChanged(const img::LevelWindow& levelWindow);
    void setTwoDFlags(const TwoDOrientationFlags& flags);
    // The 2D review's image as its flags say; false outside the review.
    bool orient2DView();
    // Back to the straight planes through the data, each fitted to its view.
    void reinitialiseMprViews(const img::ImageGeometry& bounds);
    void showLevelWindowSlider();

    ViewingState& viewing_;
    MprState& mpr_;
    const OpenStudy& study_;
    img::DataStorage& dataStorage_;
    img::RenderingManager& rendering_;
    ViewportSet& viewports_;
    VolumePanelController& volumePanel_;
    Widgets widgets_;
    ControlCouplings couplings_;
    img::Subscription levelWindowSubscription_;
    img::Subscription viewingSubscription_;
};

}  // namespace velk
