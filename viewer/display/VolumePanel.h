#pragma once

#include "imaging/core/DataNode.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class vtkRenderer;

namespace velk {

namespace img {
class VolumeView3D;
}

// What the panel's header names.
struct VolumePanelStudy {
    QString patientName;
    QString studyInstanceUid;
    QString seriesText;
    QString seriesInstanceUid;
    QString modality;
};

// The transfer-function preset a study opens with: "CT Default" for the modality CT exactly
// (trimmed, case-sensitive), "MR / Generic" otherwise.
int TransferFunctionPresetForModality(const QString& modality);
// "%1  |  Study: %2  |  Series: %3" with the fallbacks of missing texts.
QString VolumePanelHeaderText(const VolumePanelStudy& study);
// Turns the VTK camera to the panel's default view of the volume, wherever it was.
void ResetVolumeCamera(vtkRenderer* renderer);

// The 3D panel beside the MPR views: its title and the study it shows, "3D" switch,
// transfer-function preset, blend mode, maximise and camera reset over the volume view. The
// view exists only where OpenGL is available; without it the panel keeps its controls and
// shows no picture. The controls write the image node's volume-rendering properties; the
// window decides when they apply.
class VolumePanel : public QWidget {
    Q_OBJECT
public:
    // The status line, where the panel has no view, instead of any that speaks of rendering.
    static constexpr const char* kNoOpenGlText = "3D rendering unavailable without OpenGL";

    explicit VolumePanel(bool openGlAvailable, QWidget* parent = nullptr);

    // Configures the panel and the node for a newly shown image; nothing without one.
    void showImage(const img::DataNodePtr& node, const VolumePanelStudy& study);
    // The panel without a study.
    void reset();
    // The "3D" switch's click: rendering on or off as the switch says.
    void applyRenderingSwitch();

    QLabel* titleLabel() const { return title_; }
    QLabel* headerLabel() const { return header_; }
    QLabel* infoLabel() const { return info_; }
    QToolButton* renderingSwitch() const { return switch_; }
    QComboBox* presetCombo() const { return preset_; }
    QComboBox* blendCombo() const { return blend_; }
    QToolButton* maximiseButton() const { return maximise_; }
    QToolButton* resetButton() const { return resetCamera_; }
    img::VolumeView3D* view() const { return view_; }
    const img::DataNodePtr& node() const { return node_; }

signals:
    void renderingSwitched(bool on);

private:
    void onPresetChanged(int index);
    void onBlendModeChanged(int index);
    void setControlsEnabled(bool enabled);
    // text on the status line, or kNoOpenGlText without a view.
    void showRenderingStatus(const QString& text);
    void requestRender();

    QLabel* title_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* info_ = nullptr;
    QToolButton* switch_ = nullptr;
    QComboBox* preset_ = nullptr;
    QComboBox* blend_ = nullptr;
    QToolButton* maximise_ = nullptr;
    QToolButton* resetCamera_ = nullptr;
    img::VolumeView3D* view_ = nullptr;
    img::DataNodePtr node_;
};

}  // namespace velk
