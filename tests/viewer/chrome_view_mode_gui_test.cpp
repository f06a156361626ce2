/*
 * Checks what ApplyViewModeToChrome does to the header bar, the tool rail and the viewer header in
 * the MPR, 2D and None modes. Each test builds a fresh Chrome, applies one or more modes with a
 * study description, and reads back the hidden, enabled and checked flags, texts and tooltips.
 * Several tests apply MPR first, so that the next mode has to undo what MPR set rather than merely
 * match the state of newly built widgets. The last test applies each mode twice and expects the
 * same result.
 */
#include "viewer/chrome/ChromeViewMode.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velk {
namespace {

// 64 characters, the longest UID that DICOM allows.
const QString kUid64 = "1.2.826.0.1.3680043.8.498.12345678901234567890123456789012345678";

// The three widgets have no parent window. The tests therefore read isHidden, a widget's own flag,
// because isVisible would also need every ancestor to be shown.
struct Chrome {
    HeaderBar headerBar{SignedInWorkspace{"Riverside Dental", "Ana Ruiz", "", "https://g"}};
    ViewerHeader viewerHeader;
    ToolRail toolRail;

    void apply(ViewMode mode, const ChromeViewModeInput& input) {
        ApplyViewModeToChrome(mode, input, {&headerBar, &viewerHeader, &toolRail});
    }
    StudyControlsGroup& group() { return *headerBar.studyControls(); }
    const ToolRailControls& rail() const { return toolRail.controls(); }
    const ToolRailSections& sections() const { return toolRail.sections(); }
};

ChromeViewModeInput StudyInput(const QString& modality) {
    ChromeViewModeInput input;
    // The order is patient name, study UID, modality and date, as the title and subtitle checks
    // show; all four are strings, so a swap would still compile.
    input.study = {"DOE^JANE", "1.2.3.4", modality, "20240131"};
    return input;
}

TEST(ChromeViewMode, MprShowsTheVolumeToolsAndNamesTheStudy) {
    Chrome chrome;
    ChromeViewModeInput input = StudyInput("CBCT");
    // A note replaces the default tooltip of the viewer header's mode badge; the blank-study test
    // covers the default.
    input.note = "Volumetric study loaded in MPR mode (CBCT).";
    chrome.apply(ViewMode::Mpr, input);

    // The header bar reports the group as not visible, yet the mode still sets the texts and flags
    // of the widgets inside it, which are checked one by one below.
    EXPECT_FALSE(chrome.headerBar.studyControlsVisible());
    StudyControlsGroup& group = chrome.group();
    EXPECT_EQ(group.modeBadge()->text(), "MPR");
    EXPECT_TRUE(group.infoBadge()->isHidden());
    EXPECT_TRUE(group.tonesBadge()->isHidden());
    EXPECT_EQ(group.orientationBadge()->text(), "Active plane");
    EXPECT_FALSE(group.orientationBadge()->isHidden());
    for (QLabel* label : group.sliceLabels()) EXPECT_TRUE(label->isHidden());
    for (QPushButton* button : group.planeButtons()) EXPECT_FALSE(button->isHidden());
    for (QSpinBox* spinBox : group.sliceSpinBoxes()) EXPECT_FALSE(spinBox->isHidden());
    EXPECT_FALSE(group.previousButton()->isHidden());
    EXPECT_FALSE(group.nextButton()->isHidden());
    EXPECT_FALSE(group.crosshairButton()->isHidden());
    EXPECT_TRUE(group.crosshairButton()->isChecked());
    EXPECT_TRUE(group.invertButton()->isHidden());
    // The invert button is hidden in MPR and must be unchecked too, since hiding a button does not
    // clear its checked state.
    EXPECT_FALSE(group.invertButton()->isChecked());

    EXPECT_FALSE(chrome.toolRail.isHidden());
    const ToolRailSections& s = chrome.sections();
    EXPECT_FALSE(s.navigation->isHidden());
    EXPECT_FALSE(s.mpr->isHidden());
    // Hiding this section does not disable its tools: the three plane buttons are still expected
    // to be enabled in the loop below.
    EXPECT_TRUE(s.planes->isHidden());
    EXPECT_TRUE(s.orientation->isHidden());
    EXPECT_FALSE(s.display->isHidden());
    EXPECT_FALSE(s.layout->isHidden());

    const ToolRailControls& r = chrome.rail();
    for (QToolButton* button :
         {r.windowLevel, r.mprLines, r.pan, r.zoom, r.mprRotate, r.scroll, r.thickSlab, r.planes[0],
          r.planes[1], r.planes[2], r.previous, r.next, r.fitToView, r.resetView}) {
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_FALSE(r.scroll->isHidden());
    EXPECT_FALSE(r.thickSlab->isChecked());
    EXPECT_FALSE(r.invert->isChecked());
    // Invert is the one rail tool checked here that MPR both disables and hides.
    EXPECT_FALSE(r.invert->isEnabled());
    EXPECT_TRUE(r.invert->isHidden());

    EXPECT_FALSE(chrome.viewerHeader.isHidden());
    EXPECT_EQ(chrome.viewerHeader.titleLabel()->text(), "DOE^JANE");
    // The subtitle joins modality, date and UID with a middle dot that has two spaces on each
    // side; the tooltip carries the UID under its full label.
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->text(), "CBCT  ·  20240131  ·  Study 1.2.3.4");
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->toolTip(), "Study Instance UID: 1.2.3.4");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->text(), "MPR · 3D volume");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->toolTip(),
              "Volumetric study loaded in MPR mode (CBCT).");
    EXPECT_FALSE(chrome.viewerHeader.modeBadge()->isHidden());
}

TEST(ChromeViewMode, MprWithBlankStudyTextsShowsTheFallbacks) {
    Chrome chrome;
    // With every field empty, each text falls back on its own, and the default tooltip leaves out
    // the bracketed modality instead of showing empty brackets.
    chrome.apply(ViewMode::Mpr, ChromeViewModeInput{});
    EXPECT_EQ(chrome.viewerHeader.titleLabel()->text(), "Unnamed patient");
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->text(),
              "Unknown modality  ·  Date unavailable  ·  Study UID unavailable");
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->toolTip(),
              "Study Instance UID: UID unavailable");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->toolTip(), "Volumetric study loaded in MPR mode.");
}

TEST(ChromeViewMode, ALongUidIsShortenedInTheSubtitleButWholeInItsToolTip) {
    Chrome chrome;
    ChromeViewModeInput input = StudyInput("CT");
    input.study.studyInstanceUID = kUid64;
    chrome.apply(ViewMode::Mpr, input);
    // The first 18 characters and the last 8 stay with an ellipsis between them, so the 64
    // characters become 27.
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->text(),
              "CT  ·  20240131  ·  Study 1.2.826.0.1.368004…12345678");
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->toolTip(), "Study Instance UID: " + kUid64);
}

TEST(ChromeViewMode, TheSlabSwitchTakesInputInMprOnly) {
    Chrome chrome;
    chrome.apply(ViewMode::Mpr, StudyInput("CT"));
    // Enabled here first, so the check after the switch to 2D proves that the mode turned it off.
    EXPECT_TRUE(chrome.rail().thickSlab->isEnabled());
    // The 2D review never combines slices.
    chrome.apply(ViewMode::TwoD, StudyInput("CT"));
    EXPECT_FALSE(chrome.rail().thickSlab->isEnabled());
}

TEST(ChromeViewMode, TwoDShowsTheReviewToolsWithTheWindowLevelTool) {
    Chrome chrome;
    // Starting from MPR with another modality means that any tool, badge or text the 2D mode
    // forgets to reset shows up below.
    chrome.apply(ViewMode::Mpr, StudyInput("CT"));
    chrome.apply(ViewMode::TwoD, StudyInput("PX"));

    StudyControlsGroup& group = chrome.group();
    EXPECT_FALSE(chrome.headerBar.studyControlsVisible());
    // The badge is built from the modality, here "PX" plus "2D"; with a blank modality it reads
    // "2D Study".
    EXPECT_EQ(group.modeBadge()->text(), "PX 2D");
    EXPECT_TRUE(group.infoBadge()->isHidden());
    EXPECT_FALSE(group.tonesBadge()->isHidden());
    EXPECT_EQ(group.orientationBadge()->text(), "Original view");
    EXPECT_FALSE(group.orientationBadge()->isHidden());
    for (QLabel* label : group.sliceLabels()) EXPECT_TRUE(label->isHidden());
    for (QPushButton* button : group.planeButtons()) EXPECT_TRUE(button->isHidden());
    for (QSpinBox* spinBox : group.sliceSpinBoxes()) EXPECT_TRUE(spinBox->isHidden());
    EXPECT_TRUE(group.previousButton()->isHidden());
    EXPECT_TRUE(group.nextButton()->isHidden());
    EXPECT_TRUE(group.crosshairButton()->isHidden());
    // The reverse of MPR: invert appears, while the plane, slice and crosshair controls go.
    EXPECT_FALSE(group.invertButton()->isHidden());

    const ToolRailSections& s = chrome.sections();
    EXPECT_FALSE(s.navigation->isHidden());
    EXPECT_TRUE(s.mpr->isHidden());
    EXPECT_TRUE(s.planes->isHidden());
    EXPECT_FALSE(s.orientation->isHidden());
    EXPECT_FALSE(s.display->isHidden());
    EXPECT_TRUE(s.layout->isHidden());

    const ToolRailControls& r = chrome.rail();
    for (QToolButton* button : {r.windowLevel, r.pan, r.zoom, r.fitToView, r.resetView, r.invert}) {
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }
    // These tools must be disabled as well as out of sight, because a widget in a hidden section
    // still counts as enabled.
    for (QToolButton* button : {r.mprLines, r.scroll, r.mprRotate, r.thickSlab, r.planes[0],
                                r.planes[1], r.planes[2], r.previous, r.next}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(r.scroll->isHidden());
    EXPECT_FALSE(r.invert->isHidden());

    EXPECT_EQ(chrome.viewerHeader.titleLabel()->text(), "DOE^JANE");
    EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->text(), "PX  ·  20240131  ·  Study 1.2.3.4");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->text(), "2D review");
    // No note was given, so this is the default text for 2D.
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->toolTip(),
              "This non-volumetric study opens in the dedicated 2D viewer.");
    EXPECT_FALSE(chrome.viewerHeader.isHidden());
    EXPECT_FALSE(chrome.viewerHeader.modeBadge()->isHidden());
}

TEST(ChromeViewMode, TwoDBadgesFollowModalityTonesAndUprightPanoramic) {
    Chrome chrome;
    ChromeViewModeInput input;
    // The modality stays blank, so the viewer header's badge can only take its panoramic wording
    // from this flag.
    input.panoramicUpright = true;
    input.note = "Panoramic shown upright.";
    chrome.apply(ViewMode::TwoD, input);
    EXPECT_EQ(chrome.group().modeBadge()->text(), "2D Study");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->text(), "PANO · upright");
    EXPECT_EQ(chrome.viewerHeader.modeBadge()->toolTip(), "Panoramic shown upright.");
}

TEST(ChromeViewMode, NoneHidesTheStudyChrome) {
    Chrome chrome;
    // A parentless widget that was never shown already counts as hidden, so MPR has to show the
    // rail and header before None can be seen to hide them.
    chrome.apply(ViewMode::Mpr, StudyInput("CT"));
    chrome.apply(ViewMode::None, ChromeViewModeInput{});
    EXPECT_FALSE(chrome.headerBar.studyControlsVisible());
    EXPECT_TRUE(chrome.toolRail.isHidden());
    EXPECT_TRUE(chrome.viewerHeader.isHidden());
    EXPECT_TRUE(chrome.viewerHeader.modeBadge()->isHidden());
}

// Everything the mode decides about the rail and the group, to compare two applications.
std::vector<int> RailAndGroupStates(Chrome& chrome) {
    std::vector<int> states;
    auto add = [&](QWidget* widget) {
        // Each widget adds two numbers, hidden and enabled, and a button adds checked as a third:
        // a label gives 2 entries, a tool button 3. A widget added or removed between two calls
        // therefore changes the length and fails the comparison.
        states.push_back(widget->isHidden());
        states.push_back(widget->isEnabled());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            states.push_back(button->isChecked());
        }
    };
    // findChildren searches the whole tree, so this reaches the tools inside the sections and not
    // just the sections. For an unchanged tree the order is the same on each call, which lets the
    // two vectors be compared entry by entry.
    for (QWidget* section : chrome.toolRail.findChildren<QWidget*>()) add(section);
    for (QWidget* child : chrome.group().findChildren<QWidget*>()) add(child);
    return states;
}

TEST(ChromeViewMode, ApplyingAModeTwiceGivesTheSameWidgets) {
    for (ViewMode mode : {ViewMode::None, ViewMode::Mpr, ViewMode::TwoD}) {
        // A new Chrome for each mode keeps one mode's leftovers out of the next; a flag that was
        // toggled instead of set would flip on the second application.
        Chrome chrome;
        const ChromeViewModeInput input = StudyInput("CT");
        chrome.apply(mode, input);
        const std::vector<int> once = RailAndGroupStates(chrome);
        // The recorded states hold flags only and leave out the viewer header, so its text is
        // compared separately.
        const QString subtitle = chrome.viewerHeader.subtitleLabel()->text();
        chrome.apply(mode, input);
        EXPECT_EQ(RailAndGroupStates(chrome), once) << static_cast<int>(mode);
        EXPECT_EQ(chrome.viewerHeader.subtitleLabel()->text(), subtitle);
    }
}

}  // namespace
}  // namespace velk
