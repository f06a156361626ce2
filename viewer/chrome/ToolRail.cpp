/*
 * Builds the viewer's narrow column of tools once, in the constructor, and hands the finished
 * widgets out through two structs of plain pointers. The constructor lays a scroll area into the
 * rail and a content widget into the scroll area; the build functions append one titled section at
 * a time, storing the section in sections_ and its controls in controls_. Nothing here reacts to a
 * click: whoever reads controls() connects the buttons. The widgets belong to the Qt parent tree,
 * so the pointers must not be deleted or used after the rail is gone.
 */
#include "viewer/chrome/ToolRail.h"

#include "viewer/chrome/FocusByChoice.h"
#include "viewer/chrome/ToolRailSection.h"

#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {
namespace {

// Selectors find widgets by object name or by the dynamic properties toolGroup and sectionTitle,
// so renaming one side drops the styling without an error. Order matters too: the QToolButton
// states weigh the same and the later rule wins, so a checked button under the mouse keeps its
// checked look, and a disabled one takes the dimmed colours even while checked.
const char* const kToolRailStyleSheet =
    "QWidget#viewerToolRail { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #071C34, "
    "stop:1 #041426); border: 1px solid #1D4F7A; border-radius: 14px; }"
    "QScrollArea { background: transparent; border: none; }"
    "QWidget#viewerToolRailContent { background: #06182C; border: none; }"
    "QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 0; }"
    "QScrollBar::handle:vertical { background: #315D7E; border-radius: 3px; min-height: 28px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    "QWidget[toolGroup=\"true\"] { background: transparent; border: none; }"
    "QLabel[sectionTitle=\"true\"] { background: transparent; border: none; color: #7FA6C8; "
    "font-size: 9px; font-weight: 800; letter-spacing: 1px; padding: 2px 0 1px 0; }"
    "QToolButton { background: rgba(255,255,255,0.055); color: #DCEEFF; border: 1px solid "
    "rgba(255,255,255,0.11); border-radius: 9px; padding: 3px 1px; font-size: 8px; font-weight: "
    "700; }"
    "QToolButton:hover { background: rgba(0,180,216,0.17); border-color: rgba(95,231,255,0.58); "
    "color: #FFFFFF; }"
    "QToolButton:pressed { background: rgba(0,180,216,0.24); }"
    "QToolButton:checked { background: rgba(0,180,216,0.28); border: 2px solid #5FE7FF; color: "
    "#FFFFFF; }"
    "QToolButton:disabled { color: rgba(220,238,255,0.30); border-color: rgba(255,255,255,0.06); "
    "background: rgba(255,255,255,0.025); }";

// A rail button whose tooltip differs from its text (an empty tooltip keeps the text).
QToolButton* AddButton(QVBoxLayout* layout, QWidget* section, const QString& text,
                       const QString& iconName, bool checkable, const QString& toolTip = {}) {
    // The button arrives with its text as both tooltip and accessible name. Only the tooltip is
    // replaced below, so assistive tools still announce the short text.
    QToolButton* button = MakeToolButton(layout, section, text, iconName, checkable);
    if (!toolTip.isEmpty()) {
        button->setToolTip(toolTip);
    }
    return button;
}

}  // namespace

ToolRail::ToolRail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerToolRail"));
    // A QWidget subclass does not paint a style sheet background by itself; without this the
    // gradient, border and rounded corners would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromUtf8(kToolRailStyleSheet));
    // The widths depend on each other: 84 less the side margins of 1 is 82, a visible scroll bar
    // of 6 leaves 76, and the content margins of 5 leave 66 for controls 64 wide. A wider control
    // or margin needs a wider rail, because there is no horizontal scrolling.
    setFixedWidth(84);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* railLayout = new QVBoxLayout(this);
    railLayout->setContentsMargins(1, 7, 1, 7);
    railLayout->setSpacing(0);

    scrollArea_ = new QScrollArea(this);
    // Lets the content follow the viewport's width as the vertical scroll bar comes and goes.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area and its viewport paint nothing, so the rail shows through. Not by
    // WA_TranslucentBackground: that is meant for windows, and on a child widget it leaves the
    // area unpainted (black).
    scrollArea_->viewport()->setAutoFillBackground(false);
    railLayout->addWidget(scrollArea_);

    // Has no parent until setWidget below hands it to the scroll area, which then owns it.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("viewerToolRailContent"));
    content->setAutoFillBackground(false);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(5, 3, 5, 3);
    contentLayout->setSpacing(7);
    // Ties the content's smallest size to what its sections need. In a low window the content
    // therefore keeps its height and the scroll bar appears, instead of the buttons being
    // squeezed.
    contentLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // The order of these calls is the order of the sections on screen.
    buildNavigation(content, contentLayout);
    buildMpr(content, contentLayout);
    buildPlanes(content, contentLayout);
    buildOrientation(content, contentLayout);
    contentLayout->addSpacing(2);
    buildDisplay(content, contentLayout);
    contentLayout->addSpacing(2);
    buildLayout(content, contentLayout);

    // Comes after the layout is installed, as QScrollArea requires for the content to show. It
    // also has to precede the loop below: only now are the buttons descendants of the rail, where
    // findChildren can reach them.
    scrollArea_->setWidget(content);
    // An explicit hide also keeps the rail hidden when its parent window is shown.
    hide();
    // Drawn now, while the window is built, rather than in the rail's first paint, which comes
    // with the first study.
    for (const QToolButton* button : findChildren<QToolButton*>()) {
        // A checked button asks its icon for the On state, so both states are drawn. The returned
        // pixmaps are dropped; the calls are made for what the icon keeps from them, at the size
        // and pixel ratio used for painting.
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            button->icon().pixmap(button->iconSize(), devicePixelRatioF(), QIcon::Normal, state);
        }
    }
}

// Like the other build functions, binds a reference to its entry in sections_ and lets
// AddToolRailSection fill it. The pointer is null before that call, so the buttons have to come
// after it.
void ToolRail::buildNavigation(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.navigation;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "Navigation", section);
    controls_.windowLevel = AddButton(layout, section, "W / L", "window-level", true,
                                      "Window / Level — drag to adjust image contrast");
    // The abbreviation on the button says little when read aloud, so the accessible name is
    // spelled out here.
    controls_.windowLevel->setAccessibleName("Window / Level");
    controls_.scroll = AddButton(layout, section, "Scroll", "scroll", true,
                                 "Scroll through slices in the active plane");
    controls_.pan =
        AddButton(layout, section, "Pan", "pan", true, "Move the image inside the viewport");
    controls_.zoom = AddButton(layout, section, "Zoom", "zoom", true, "Zoom the active viewport");
}

// Adds the MPR and measuring tools, then the two slab inputs, which are placed in the layout
// directly because they are not tool buttons.
void ToolRail::buildMpr(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.mpr;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "MPR", section);
    controls_.mprLines = AddButton(layout, section, "MPR lines", "crosshair", true,
                                   "Show or hide the linked MPR reference lines");
    // Set while the rail is still being built, before the window can connect to the button, so the
    // window's handler does not run for it and has to start from the same state.
    controls_.mprLines->setChecked(true);
    controls_.mprRotate = AddButton(layout, section, "MPR rotate", "rotate", true,
                                    "Coupled rotation: drag any of the four line handles");
    controls_.thickSlab = AddButton(layout, section, "Thick slab", "slab", true,
                                    "Combine adjacent slices into one MPR image");
    controls_.length = AddButton(
        layout, section, "Length", "crosshair", true,
        "Measure a distance in millimetres (L) — also reports bone density along the path");
    controls_.angle =
        AddButton(layout, section, "Angle", "rotate", true, "Measure a three-point angle (G)");
    controls_.probe = AddButton(layout, section, "Probe", "window-level", true,
                                "Read the voxel value at a point (B)");
    controls_.boxRoi = AddButton(layout, section, "Box ROI", "slab", true,
                                 "Rectangular region: area and voxel statistics (K)");
    controls_.ovalRoi = AddButton(layout, section, "Oval ROI", "crosshair", true,
                                  "Elliptical region: area and voxel statistics (O)");

    // The slab's method and thickness, usable only while the thick slab is on.
    controls_.slabMethod = new QComboBox(section);
    // The number is the entry's user data, not its row: Average sits in row 1 but carries 5. Read
    // currentData, not currentIndex; the rows can then be reordered freely. The first entry added
    // becomes the current one, so the slab starts as MIP.
    controls_.slabMethod->addItem("MIP", 1);
    controls_.slabMethod->addItem("Average", 5);
    controls_.slabMethod->addItem("MinIP", 4);
    controls_.slabMethod->addItem("Sum", 2);
    controls_.slabMethod->setFixedSize(64, 26);
    // Matches the thick slab button, which starts unchecked; whoever handles that button has to
    // enable both inputs.
    controls_.slabMethod->setEnabled(false);
    controls_.slabMethod->setToolTip("How the selected slices are combined");
    controls_.slabMethod->setStyleSheet(
        "QComboBox { background:#102A44; color:#E8F4FF; border:1px solid #315573; "
        "border-radius:7px; padding:3px 5px; font-size:9px; font-weight:700; }"
        "QComboBox:disabled { color:#6E879C; border-color:#243B50; }");
    TakeFocusByChoice(*controls_.slabMethod);
    layout->addWidget(controls_.slabMethod, 0, Qt::AlignHCenter);

    controls_.slabThickness = new QSpinBox(section);
    // Range start, step and initial value work together to keep the arrows on odd numbers: 5, 7, 9
    // and so on up to 51. An odd count has a middle slice, so 5 means the current plane and two on
    // either side.
    controls_.slabThickness->setRange(3, 51);
    controls_.slabThickness->setSingleStep(2);
    controls_.slabThickness->setValue(5);
    controls_.slabThickness->setSuffix(" slices");
    controls_.slabThickness->setAlignment(Qt::AlignCenter);
    controls_.slabThickness->setFixedSize(64, 26);
    controls_.slabThickness->setEnabled(false);
    controls_.slabThickness->setToolTip("Odd number of slices combined around the current plane");
    controls_.slabThickness->setStyleSheet(
        "QSpinBox { background:#102A44; color:#E8F4FF; border:1px solid #315573; "
        "border-radius:7px; padding:3px 2px; font-size:8px; font-weight:700; }"
        "QSpinBox:disabled { color:#6E879C; border-color:#243B50; }"
        "QSpinBox::up-button, QSpinBox::down-button { width:13px; border:none; }");
    TakeFocusByChoice(*controls_.slabThickness);
    layout->addWidget(controls_.slabThickness, 0, Qt::AlignHCenter);
}

// Fills the plane buttons by index, so code that loops over controls_.planes relies on the order
// axial, coronal, sagittal.
void ToolRail::buildPlanes(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.planes;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "Planes", section);
    controls_.planes[0] = AddButton(layout, section, "Axial", "axial", true);
    controls_.planes[1] = AddButton(layout, section, "Coronal", "coronal", true);
    controls_.planes[2] = AddButton(layout, section, "Sagittal", "sagittal", true);
    // Not checkable, unlike the plane buttons: a step is an action and leaves no state to show.
    controls_.previous =
        AddButton(layout, section, "Previous", "prev", false, "Previous slice in the active plane");
    controls_.next =
        AddButton(layout, section, "Next", "next", false, "Next slice in the active plane");
}

void ToolRail::buildOrientation(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.orientation;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "Orientation", section);
    controls_.mirror = AddButton(layout, section, "Mirror", "flip-horizontal", true,
                                 "Mirror the 2D image left to right");
    controls_.flipVertical = AddButton(layout, section, "Flip V", "flip-vertical", true,
                                       "Flip the 2D image top to bottom");
    // Stays a plain push button because DisplayController acts on its click, while it couples
    // mirror and flip to the stored orientation flags and shows them as checked.
    controls_.rotate180 = AddButton(layout, section, "Rotate 180", "rotate-180", false,
                                    "Rotate the 2D image by 180 degrees");
}

// Only Invert holds a state and is checkable; the others act once per click.
void ToolRail::buildDisplay(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.display;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "Display", section);
    controls_.fitToView = AddButton(layout, section, "Fit to view", "fit", false,
                                    "Fit the current study inside all visible viewports");
    controls_.invert = AddButton(layout, section, "Invert", "invert", true);
    controls_.resetView = AddButton(layout, section, "Reset view", "reset", false,
                                    "Restore the original camera and slice framing");
    controls_.capture =
        AddButton(layout, section, "Capture", "report", false,
                  "Capture the active viewport, overlays included, for the Word report (Ctrl+K)");
    controls_.findings =
        AddButton(layout, section, "Findings", "report", false,
                  "Record findings by tooth (FDI) or region for the report (Ctrl+F)");
}

// The index in controls_.layouts identifies the layout: 0 is 2x2, 1 is 1x1, 2 is 1x2 and 3 is 1+3,
// so a new button belongs at the end. The icons are shared with other tools, for example "zoom"
// with Zoom, and changing such a file changes both buttons.
void ToolRail::buildLayout(QWidget* content, QVBoxLayout* contentLayout) {
    QWidget*& section = sections_.layout;
    QVBoxLayout* layout = AddToolRailSection(content, contentLayout, "Layout", section);
    controls_.layouts[0] = AddButton(layout, section, "2x2", "fit", true,
                                     "Standard hanging: axial, coronal, sagittal and 3D (Ctrl+1)");
    controls_.layouts[1] = AddButton(layout, section, "1x1", "zoom", true,
                                     "The active viewport alone, full window (Ctrl+2, or Space)");
    controls_.layouts[2] = AddButton(layout, section, "1x2", "scroll", true,
                                     "The active viewport beside one companion (Ctrl+3)");
    controls_.layouts[3] =
        AddButton(layout, section, "1+3", "crosshair", true,
                  "The active viewport large, the other three stacked beside it (Ctrl+4)");
}

}  // namespace velk
