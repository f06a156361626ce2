#pragma once

#include "imaging/core/Image.h"

#include <QString>

class QLabel;

namespace velk {

class DisplayController;
class FindingsController;
class KeyImageController;
class MeasurementController;
class MprState;
class MprWorkspaceController;
class ReadingStateController;
class StudyControlsGroup;
class ViewModeController;
class ViewingState;
class ViewportSet;
class ViewportsController;
class VolumePanelController;
struct DicomFallbackDisplay;
struct OpenStudy;

namespace img {
class DataStorage;
class RenderingManager;
}  // namespace img

// Shows a loaded image of the open study, whichever road brought it, and takes it off again:
// the image node, the views' geometry, the view mode, the crosshair and the hand-over to the
// reading tools.
class StudyDisplay {
public:
    // What a display sets up beside the image itself.
    struct Parts {
        DisplayController& display;
        VolumePanelController& volumePanel;
        ViewModeController& viewModes;
        ViewportsController& viewports;
        MprWorkspaceController& mprWorkspace;
        MeasurementController& measurements;
        FindingsController& findings;
        KeyImageController& keyImages;
        ReadingStateController& readingState;
    };

    StudyDisplay(OpenStudy& study, ViewingState& viewing, MprState& mpr,
                 img::DataStorage& dataStorage, img::RenderingManager& rendering,
                 ViewportSet& viewportSet, StudyControlsGroup& header, QLabel& status,
                 const Parts& parts);

    void displayLoadedImage(const img::ImagePtr& image, const DicomFallbackDisplay& display,
                            const QString& statusText);
    // No image shown, the study's flags and controls back to their start; the study stays.
    void resetViewerState();

private:
    void showLoadedImage(const img::ImagePtr& image);

    OpenStudy& study_;
    ViewingState& viewing_;
    MprState& mpr_;
    img::DataStorage& dataStorage_;
    img::RenderingManager& rendering_;
    ViewportSet& viewportSet_;
    StudyControlsGroup& header_;
    QLabel& status_;
    Parts parts_;
};

}  // namespace velk
