#pragma once

#include <QFrame>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

namespace velk {

namespace img {
class VolumeView3D;
}

// The fourth viewport: a header with the study line and the 3D controls, the 3D view, and a
// status line. Built without OpenGL (the offscreen platform, a display without GLX) it holds
// no 3D view, and so no QOpenGLWidget and no VTK window, only a notice in its place; its
// controls stay disabled there for good.
class Volume3DPanel : public QFrame {
public:
    // Shown in the status line while no study is shown.
    static constexpr const char* kReadyText = "GPU volume rendering ready";
    static constexpr const char* kUnavailableText =
        "3D rendering needs OpenGL, which this display does not offer";

    Volume3DPanel(bool openGlAvailable, QWidget* parent);

    // Null without OpenGL.
    img::VolumeView3D* view() const { return view_; }
    bool hasView() const { return view_ != nullptr; }

    QLabel* headerLabel() const { return headerLabel_; }
    QLabel* infoLabel() const { return infoLabel_; }
    QPushButton* renderingButton() const { return renderingButton_; }
    QComboBox* transferFunctionBox() const { return transferFunctionBox_; }
    QComboBox* blendModeBox() const { return blendModeBox_; }
    QPushButton* maximiseButton() const { return maximiseButton_; }
    QPushButton* resetButton() const { return resetButton_; }

    // No study: controls off and disabled (signals blocked), the idle texts.
    void showNoStudy();
    // The header and status lines of a panel without a study.
    void showIdleTexts();
    // What the status line reads while no study is shown.
    QString idleInfoText() const;

private:
    QWidget* buildHeader();
    QWidget* buildRenderArea(bool openGlAvailable);

    img::VolumeView3D* view_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QPushButton* renderingButton_ = nullptr;
    QComboBox* transferFunctionBox_ = nullptr;
    QComboBox* blendModeBox_ = nullptr;
    QPushButton* maximiseButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

}  // namespace velk
