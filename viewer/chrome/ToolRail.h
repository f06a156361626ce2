#pragma once

#include <QWidget>

#include <array>

class QComboBox;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace velk {

// The sections of the tool rail, top to bottom.
struct ToolRailSections {
    QWidget* navigation = nullptr;
    QWidget* mpr = nullptr;
    QWidget* planes = nullptr;
    QWidget* orientation = nullptr;
    QWidget* display = nullptr;
    QWidget* layout = nullptr;
};

// Every control of the tool rail, by section. The window connects them.
struct ToolRailControls {
    // Navigation
    QToolButton* windowLevel = nullptr;
    QToolButton* scroll = nullptr;
    QToolButton* pan = nullptr;
    QToolButton* zoom = nullptr;
    // MPR
    QToolButton* mprLines = nullptr;
    QToolButton* mprRotate = nullptr;
    QToolButton* thickSlab = nullptr;
    QToolButton* length = nullptr;
    QToolButton* angle = nullptr;
    QToolButton* probe = nullptr;
    QToolButton* boxRoi = nullptr;
    QToolButton* ovalRoi = nullptr;
    QComboBox* slabMethod = nullptr;
    QSpinBox* slabThickness = nullptr;
    // Planes: axial, coronal, sagittal
    std::array<QToolButton*, 3> planes{};
    QToolButton* previous = nullptr;
    QToolButton* next = nullptr;
    // Orientation
    QToolButton* mirror = nullptr;
    QToolButton* flipVertical = nullptr;
    QToolButton* rotate180 = nullptr;
    // Display
    QToolButton* fitToView = nullptr;
    QToolButton* invert = nullptr;
    QToolButton* resetView = nullptr;
    QToolButton* capture = nullptr;
    QToolButton* findings = nullptr;
    // Layout: quad, single, side by side, primary plus three
    std::array<QToolButton*, 4> layouts{};
};

// The vertical rail of reading tools beside the viewports: a scroll area over six titled
// sections of icon buttons. Hidden at start; the view mode decides what is shown.
class ToolRail : public QWidget {
    Q_OBJECT
public:
    explicit ToolRail(QWidget* parent = nullptr);

    const ToolRailSections& sections() const { return sections_; }
    const ToolRailControls& controls() const { return controls_; }
    QScrollArea* scrollArea() const { return scrollArea_; }

private:
    void buildNavigation(QWidget* content, QVBoxLayout* contentLayout);
    void buildMpr(QWidget* content, QVBoxLayout* contentLayout);
    void buildPlanes(QWidget* content, QVBoxLayout* contentLayout);
    void buildOrientation(QWidget* content, QVBoxLayout* contentLayout);
    void buildDisplay(QWidget* content, QVBoxLayout* contentLayout);
    void buildLayout(QWidget* content, QVBoxLayout* contentLayout);

    QScrollArea* scrollArea_ = nullptr;
    ToolRailSections sections_;
    ToolRailControls controls_;
};

}  // namespace velk
