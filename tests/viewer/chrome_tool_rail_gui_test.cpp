/*
 * Compares the tool rail with a table of its expected buttons and checks its sections, slab
 * controls and frame. Helpers walk the rail's layouts from the scroll area's content to the
 * sections and their buttons, which yields the buttons in the order the user sees them. The tests
 * then match that sequence by position, against the table for looks and behaviour and against the
 * rail's named controls for identity. Moving or adding a button therefore means updating both the
 * table and the list of named controls.
 */
#include "viewer/chrome/ToolIcons.h"
#include "viewer/chrome/ToolRail.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace velk {
namespace {

// One expected button. Rows are matched by position, so their order is part of the expectation. An
// icon may serve several buttons: "crosshair" is used by MPR lines, Length, Oval ROI and 1+3.
struct RailButtonRow {
    const char* section;  // the title as shown
    const char* text;
    const char* icon;
    bool checkable;
    const char* toolTip;
    const char* accessibleName;
};

// Every button of the rail, top to bottom.
const RailButtonRow kRailButtons[] = {
    {"NAVIGATION", "W / L", "window-level", true, "Window / Level — drag to adjust image contrast",
     "Window / Level"},
    {"NAVIGATION", "Scroll", "scroll", true, "Scroll through slices in the active plane", "Scroll"},
    {"NAVIGATION", "Pan", "pan", true, "Move the image inside the viewport", "Pan"},
    {"NAVIGATION", "Zoom", "zoom", true, "Zoom the active viewport", "Zoom"},
    {"MPR", "MPR lines", "crosshair", true, "Show or hide the linked MPR reference lines",
     "MPR lines"},
    {"MPR", "MPR rotate", "rotate", true, "Coupled rotation: drag any of the four line handles",
     "MPR rotate"},
    {"MPR", "Thick slab", "slab", true, "Combine adjacent slices into one MPR image", "Thick slab"},
    {"MPR", "Length", "crosshair", true,
     "Measure a distance in millimetres (L) — also reports bone density along the path", "Length"},
    {"MPR", "Angle", "rotate", true, "Measure a three-point angle (G)", "Angle"},
    {"MPR", "Probe", "window-level", true, "Read the voxel value at a point (B)", "Probe"},
    {"MPR", "Box ROI", "slab", true, "Rectangular region: area and voxel statistics (K)",
     "Box ROI"},
    {"MPR", "Oval ROI", "crosshair", true, "Elliptical region: area and voxel statistics (O)",
     "Oval ROI"},
    {"PLANES", "Axial", "axial", true, "Axial", "Axial"},
    {"PLANES", "Coronal", "coronal", true, "Coronal", "Coronal"},
    {"PLANES", "Sagittal", "sagittal", true, "Sagittal", "Sagittal"},
    {"PLANES", "Previous", "prev", false, "Previous slice in the active plane", "Previous"},
    {"PLANES", "Next", "next", false, "Next slice in the active plane", "Next"},
    {"ORIENTATION", "Mirror", "flip-horizontal", true, "Mirror the 2D image left to right",
     "Mirror"},
    {"ORIENTATION", "Flip V", "flip-vertical", true, "Flip the 2D image top to bottom", "Flip V"},
    {"ORIENTATION", "Rotate 180", "rotate-180", false, "Rotate the 2D image by 180 degrees",
     "Rotate 180"},
    {"DISPLAY", "Fit to view", "fit", false, "Fit the current study inside all visible viewports",
     "Fit to view"},
    {"DISPLAY", "Invert", "invert", true, "Invert", "Invert"},
    {"DISPLAY", "Reset view", "reset", false, "Restore the original camera and slice framing",
     "Reset view"},
    {"DISPLAY", "Capture", "report", false,
     "Capture the active viewport, overlays included, for the Word report (Ctrl+K)", "Capture"},
    {"DISPLAY", "Findings", "report", false,
     "Record findings by tooth (FDI) or region for the report (Ctrl+F)", "Findings"},
    {"LAYOUT", "2x2", "fit", true, "Standard hanging: axial, coronal, sagittal and 3D (Ctrl+1)",
     "2x2"},
    {"LAYOUT", "1x1", "zoom", true, "The active viewport alone, full window (Ctrl+2, or Space)",
     "1x1"},
    {"LAYOUT", "1x2", "scroll", true, "The active viewport beside one companion (Ctrl+3)", "1x2"},
    {"LAYOUT", "1+3", "crosshair", true,
     "The active viewport large, the other three stacked beside it (Ctrl+4)", "1+3"},
};

// Collects the widgets placed directly in the layout that are of type T or derived from it, in
// layout order. With QWidget it returns each widget there, with QLabel only the labels. The layout
// must not be null.
template <typename T>
std::vector<T*> WidgetsOf(QLayout* layout) {
    std::vector<T*> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget; the cast of that null pointer stays null, so
        // they are skipped.
        if (auto* widget = qobject_cast<T*>(layout->itemAt(i)->widget())) {
            widgets.push_back(widget);
        }
    }
    return widgets;
}

// QIcon has no equality operator, so icons are compared as pictures rendered at the 20 pixel size
// the buttons use.
QImage IconPicture(const QIcon& icon) {
    return icon.pixmap(QSize(20, 20)).toImage();
}

// Pairs a button with the title of the section it was found in. The rail owns the button, so the
// pointer is good only as long as the rail lives.
struct RailButton {
    QString section;
    QToolButton* button;
};

// The rail's buttons in the order the sections and their layouts hold them.
std::vector<RailButton> ButtonsInOrder(const ToolRail& rail) {
    // Goes through two levels: the content layout holds the section widgets, and each section's
    // layout holds its title label and buttons. Since only direct layout items are seen, a button
    // wrapped in a further container would be missing from the result.
    std::vector<RailButton> buttons;
    QWidget* content = rail.scrollArea()->widget();
    for (QWidget* section : WidgetsOf<QWidget>(content->layout())) {
        const std::vector<QLabel*> titles = WidgetsOf<QLabel>(section->layout());
        // The first label of a section counts as its title. A section without one gets an empty
        // title, which then fails the comparison with the table instead of crashing here.
        const QString title = titles.empty() ? QString() : titles.front()->text();
        for (QToolButton* button : WidgetsOf<QToolButton>(section->layout())) {
            buttons.push_back({title, button});
        }
    }
    return buttons;
}

TEST(ChromeToolRail, HoldsExactlyTheTableOfButtons) {
    ToolRail rail;
    const std::vector<RailButton> buttons = ButtonsInOrder(rail);
    // Fatal, because the loop uses the same index for the buttons and the 29 rows of the table.
    ASSERT_EQ(buttons.size(), std::size(kRailButtons));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RailButtonRow& row = kRailButtons[i];
        QToolButton* button = buttons[i].button;
        // The button text identifies the row in failure messages; the section check below shows
        // whether it also sits in the right group.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(buttons[i].section, QString(row.section));
        EXPECT_EQ(button->text(), QString(row.text));
        EXPECT_EQ(button->toolTip(), QString(row.toolTip));
        EXPECT_EQ(button->accessibleName(), QString(row.accessibleName));
        EXPECT_EQ(button->isCheckable(), row.checkable);
        const QImage expectedIcon = IconPicture(LoadToolIcon(row.icon));
        // Two null images compare equal, so without this check an icon missing on both sides would
        // pass.
        ASSERT_FALSE(expectedIcon.isNull());
        EXPECT_EQ(IconPicture(button->icon()), expectedIcon);
        EXPECT_EQ(button->iconSize(), QSize(20, 20));
        EXPECT_EQ(button->size(), QSize(64, 48));
        // Equal minimum and maximum sizes mean the button is fixed and no layout can stretch it.
        EXPECT_EQ(button->minimumSize(), button->maximumSize());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        // MPR lines is the one button that starts checked; the other 28 must start unchecked.
        EXPECT_EQ(button->isChecked(), QString(row.text) == "MPR lines");
    }
}

// The looks were matched against the table above; this test ties the control names to the same
// buttons. Comparing pointers catches two names that were swapped, which a comparison of texts
// within the rail would not show.
TEST(ChromeToolRail, ControlsNameTheButtonsOfTheTable) {
    ToolRail rail;
    const ToolRailControls& c = rail.controls();
    // Listed in table order, because the loop pairs the entries by index with the buttons found in
    // the layouts. A new control belongs at the place of its row.
    const std::vector<QToolButton*> named{
        c.windowLevel,  c.scroll,     c.pan,        c.zoom,       c.mprLines,  c.mprRotate,
        c.thickSlab,    c.length,     c.angle,      c.probe,      c.boxRoi,    c.ovalRoi,
        c.planes[0],    c.planes[1],  c.planes[2],  c.previous,   c.next,      c.mirror,
        c.flipVertical, c.rotate180,  c.fitToView,  c.invert,     c.resetView, c.capture,
        c.findings,     c.layouts[0], c.layouts[1], c.layouts[2], c.layouts[3]};
    const std::vector<RailButton> buttons = ButtonsInOrder(rail);
    // Guards the indexing below against lists of different length.
    ASSERT_EQ(buttons.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(named[i], buttons[i].button) << kRailButtons[i].text;
    }
}

TEST(ChromeToolRail, SectionsAreTitledToolGroupsInOrder) {
    ToolRail rail;
    const ToolRailSections& s = rail.sections();
    const std::vector<QWidget*> named{s.navigation,  s.mpr,     s.planes,
                                      s.orientation, s.display, s.layout};
    const std::vector<QString> titles{"NAVIGATION",  "MPR",     "PLANES",
                                      "ORIENTATION", "DISPLAY", "LAYOUT"};
    QWidget* content = rail.scrollArea()->widget();
    EXPECT_EQ(content->objectName(), "viewerToolRailContent");
    // Comparing whole vectors checks the number, the order and the identity of the sections at
    // once, so an additional widget in the content layout fails too.
    EXPECT_EQ(WidgetsOf<QWidget>(content->layout()), named);
    for (std::size_t i = 0; i < named.size(); ++i) {
        // A dynamic property that the rail's style sheet selects on, as the last test of the
        // rail's frame shows. If it is unset, toBool() gives false and the section would lose its
        // styling.
        EXPECT_TRUE(named[i]->property("toolGroup").toBool());
        // front() needs at least one label in the section, since it is undefined on an empty
        // vector.
        QLabel* title = WidgetsOf<QLabel>(named[i]->layout()).front();
        EXPECT_EQ(title->text(), titles[i]);
        EXPECT_TRUE(title->property("sectionTitle").toBool());
        EXPECT_EQ(title->alignment(), Qt::AlignCenter);
        EXPECT_EQ(named[i]->layout()->spacing(), 4);
    }
}

TEST(ChromeToolRail, StartsHiddenWithItsFixedWidthAndScrollArea) {
    ToolRail rail;
    EXPECT_TRUE(rail.isHidden());
    EXPECT_EQ(rail.objectName(), "viewerToolRail");
    // With the same value as the maximum this fixes the width at 84, which leaves 20 pixels beside
    // a 64 pixel button.
    EXPECT_EQ(rail.minimumWidth(), 84);
    EXPECT_EQ(rail.maximumWidth(), 84);
    EXPECT_EQ(rail.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(rail.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The content follows the size of the scroll area, so the sections take the available width.
    // Only vertical scrolling remains when the rail is shorter than its buttons.
    EXPECT_TRUE(rail.scrollArea()->widgetResizable());
    EXPECT_EQ(rail.scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(rail.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The first rule selects the rail by its object name, so the name checked above and this
    // selector have to change together.
    EXPECT_TRUE(
        rail.styleSheet().startsWith("QWidget#viewerToolRail { background: "
                                     "qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 "
                                     "#071C34, stop:1 #041426);"));
    EXPECT_TRUE(
        rail.styleSheet().contains("QWidget[toolGroup=\"true\"] { background: transparent"));
}

TEST(ChromeToolRail, SlabControlsFollowTheMprButtonsDisabled) {
    ToolRail rail;
    const ToolRailControls& c = rail.controls();
    QLayout* mpr = rail.sections().mpr->layout();
    // Positions are taken relative to the last MPR button, so adding buttons before it does not
    // disturb this check.
    EXPECT_EQ(mpr->indexOf(c.slabMethod), mpr->indexOf(c.ovalRoi) + 1);
    EXPECT_EQ(mpr->indexOf(c.slabThickness), mpr->indexOf(c.ovalRoi) + 2);

    ASSERT_EQ(c.slabMethod->count(), 4);
    // Each item carries its own number as data, separate from its place in the list: Average
    // stands at index 1 but holds 5. Code that reads the method has to use the data, not the
    // index.
    const std::vector<std::pair<QString, int>> items{
        {"MIP", 1}, {"Average", 5}, {"MinIP", 4}, {"Sum", 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.slabMethod->itemText(i), items[i].first);
        EXPECT_EQ(c.slabMethod->itemData(i).toInt(), items[i].second);
    }
    // As wide as the rail's buttons, so the two slab boxes line up with the column.
    EXPECT_EQ(c.slabMethod->size(), QSize(64, 26));
    EXPECT_FALSE(c.slabMethod->isEnabled());
    EXPECT_EQ(c.slabMethod->toolTip(), "How the selected slices are combined");

    EXPECT_EQ(c.slabThickness->minimum(), 3);
    EXPECT_EQ(c.slabThickness->maximum(), 51);
    // Starting from an odd minimum, steps of 2 stay on odd numbers: 3, 5, 7 and so on up to 51. An
    // odd count leaves one slice in the centre, with the same number on either side; the initial 5
    // means two on each side.
    EXPECT_EQ(c.slabThickness->singleStep(), 2);
    EXPECT_EQ(c.slabThickness->value(), 5);
    EXPECT_EQ(c.slabThickness->suffix(), " slices");
    EXPECT_EQ(c.slabThickness->alignment(), Qt::AlignCenter);
    EXPECT_EQ(c.slabThickness->size(), QSize(64, 26));
    EXPECT_FALSE(c.slabThickness->isEnabled());
    EXPECT_EQ(c.slabThickness->toolTip(), "Odd number of slices combined around the current plane");
}

}  // namespace
}  // namespace velk
