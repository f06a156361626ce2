/*
 * Builds the viewer's header bar and checks what the user meets at start: the order of its items,
 * the state of the actions, the workspace label, the logo and the study controls. Each test makes
 * its own HeaderBar, so a toggled action in one cannot affect another. The expected action states
 * sit in a table that one test walks in step with the bar's actions. No window is shown; the tests
 * read the properties of the widgets directly.
 */
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolIcons.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <vector>

namespace velk {
namespace {

// Complete sign-in data; the tests that need missing names build their own.
const SignedInWorkspace kWorkspace{"Riverside Dental", "Ana Ruiz", "ana@example.org",
                                   "https://gateway.example.org"};

// Expected starting state of one action. An empty icon name leaves the icon unchecked.
struct ActionRow {
    const char* text;
    const char* icon;  // empty: no tool icon
    const char* toolTip;
    bool checkable;
    bool checked;
    bool enabled;
    bool visible;
};

// A hidden action still toggles, which is how Ctrl+D reaches the diagnostics pane.
TEST(ChromeHeaderBar, HiddenDiagnosticsActionStillToggles) {
    HeaderBar bar(SignedInWorkspace{});
    int toggles = 0;
    QObject::connect(bar.diagnosticsAction(), &QAction::toggled, [&](bool) { ++toggles; });
    // toggle() changes the checked state even while the action is hidden and disabled, and the
    // signal must arrive exactly once.
    bar.diagnosticsAction()->toggle();
    EXPECT_TRUE(bar.diagnosticsAction()->isChecked());
    EXPECT_EQ(toggles, 1);
}

// The rows are matched by position with the actions vector in ActionsStartAsTheTableSays, so a new
// action has to go into both at the same place.
const ActionRow kActions[] = {
    {"Studies", "studies", "Show or hide the study list", true, true, true, true},
    {"Retry from PACS", "retry", "Retry loading the current study through the secure Velk gateway.",
     false, false, false, false},
    {"Report in Word", "report",
     "Open a local editable Word report. Every Word Save creates an immutable Velk version.", false,
     false, false, true},
    // Qt disables a hidden action; its shortcut toggles it all the same.
    {"Diagnostics", "", "Show technical diagnostics (Ctrl+D)", true, false, false, false},
    {"Settings", "settings", "Viewer, connection, and private cache settings", false, false, true,
     true},
    {"Sign out", "signout", "Clear the in-memory Velk session and close the viewer", false, false,
     true, true},
};

TEST(ChromeHeaderBar, IsAFixedToolBarOfTextBesideIcons) {
    HeaderBar bar(kWorkspace);
    EXPECT_EQ(bar.windowTitle(), "Main");
    EXPECT_FALSE(bar.isMovable());
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(bar.iconSize(), QSize(19, 19));
}

TEST(ChromeHeaderBar, HoldsTheItemsLeftToRight) {
    HeaderBar bar(kWorkspace);
    const QList<QAction*> items = bar.actions();
    // Stops the test on a wrong count, because the checks below index items up to 10.
    ASSERT_EQ(items.size(), 11);
    // Widgets placed in a tool bar are wrapped in actions; this finds the widget behind item i.
    auto widgetOf = [&](int i) { return bar.widgetForAction(items[i]); };
    EXPECT_EQ(widgetOf(0), bar.logo());
    EXPECT_EQ(widgetOf(1), bar.workspaceLabel());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], bar.studiesAction());
    EXPECT_EQ(items[4], bar.retryFromPacsAction());
    EXPECT_EQ(items[5], bar.reportInWordAction());
    // The expanding spacer takes up the free width and so pushes the items after it to the right
    // end of the bar. Its transparent background lets the bar show through.
    QWidget* spacer = widgetOf(6);
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(spacer->styleSheet(), "QWidget { background: transparent; }");
    EXPECT_EQ(items[7], bar.diagnosticsAction());
    EXPECT_EQ(items[8], bar.settingsAction());
    EXPECT_EQ(items[9], bar.signOutAction());
    EXPECT_EQ(widgetOf(10), bar.studyControls());
}

TEST(ChromeHeaderBar, ActionsStartAsTheTableSays) {
    HeaderBar bar(kWorkspace);
    const std::vector<QAction*> actions{bar.studiesAction(),      bar.retryFromPacsAction(),
                                        bar.reportInWordAction(), bar.diagnosticsAction(),
                                        bar.settingsAction(),     bar.signOutAction()};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const ActionRow& row = kActions[i];
        QAction* action = actions[i];
        // Adds the action's text to any failure in this round, since the checks themselves do not
        // say which row they belong to.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(action->text(), QString(row.text));
        EXPECT_EQ(action->toolTip(), QString(row.toolTip));
        EXPECT_EQ(action->isCheckable(), row.checkable);
        EXPECT_EQ(action->isChecked(), row.checked);
        EXPECT_EQ(action->isEnabled(), row.enabled);
        EXPECT_EQ(action->isVisible(), row.visible);
        if (*row.icon) {
            // Icons have no equality of their own, so both are rendered at the bar's icon size and
            // compared as images.
            const QImage expected = LoadToolIcon(row.icon).pixmap(QSize(19, 19)).toImage();
            // Without this check, a missing icon on both sides would give two null images that
            // compare as equal.
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(action->icon().pixmap(QSize(19, 19)).toImage(), expected);
        }
    }
}

TEST(ChromeHeaderBar, WorkspaceLabelNamesTheSignedInUserAndTheGateway) {
    HeaderBar bar(kWorkspace);
    EXPECT_EQ(bar.workspaceLabel()->text(), "Riverside Dental  •  Ana Ruiz");
    EXPECT_EQ(bar.workspaceLabel()->toolTip(), "Authenticated through https://gateway.example.org");
    // An empty workspace name and a user name of one space both count as missing: the label falls
    // back to a general title and to the e-mail address.
    HeaderBar unnamed({"", " ", "ana@example.org", "https://gateway.example.org"});
    EXPECT_EQ(unnamed.workspaceLabel()->text(), "Clinical workspace  •  ana@example.org");
}

TEST(ChromeHeaderBar, LogoIsTheWordmarkAt28PixelsHigh) {
    HeaderBar bar(kWorkspace);
    const QPixmap logo = bar.logo()->pixmap();
    EXPECT_EQ(logo.height(), 28);
    // 110 * 28 / 32 is 96.25, which ends up as 96 whole pixels.
    EXPECT_EQ(logo.width(), 96);  // 110 x 32 scaled to a height of 28
    // The margins run left, top, right, bottom, so the logo keeps 4 pixels before it and 12 after
    // it.
    EXPECT_EQ(bar.logo()->contentsMargins(), QMargins(4, 0, 12, 0));
}

TEST(ChromeHeaderBar, StudyControlsStartHiddenWithTheirChildrenInOrder) {
    HeaderBar bar(kWorkspace);
    EXPECT_FALSE(bar.studyControlsVisible());
    StudyControlsGroup& group = *bar.studyControls();

    // Gathers one text for each label, button and spin box in layout order; spin boxes are known
    // by their prefix. Layout items of other kinds, such as stretches, add nothing, so they can
    // change without breaking this list.
    std::vector<QString> texts;
    QLayout* layout = group.layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts.push_back(label->text());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            texts.push_back(button->text());
        } else if (auto* spinBox = qobject_cast<QSpinBox*>(widget)) {
            texts.push_back(spinBox->prefix());
        }
    }
    // The empty second entry is a child that has no text at first. "A ", "C " and "S " are the
    // prefixes of the three slice spin boxes.
    const std::vector<QString> expected{"2D Study",     "",
                                        "Normal tones", "Original view",
                                        "Axial 1/1",    "Coronal 1/1",
                                        "Sagittal 1/1", "Axial",
                                        "Coronal",      "Sagittal",
                                        "Prev",         "Next",
                                        "Crosshair",    "A ",
                                        "C ",           "S ",
                                        "Fit",          "Reset",
                                        "Invert"};
    EXPECT_EQ(texts, expected);

    for (QPushButton* button : group.planeButtons()) {
        EXPECT_TRUE(button->isCheckable());
    }
    EXPECT_TRUE(group.crosshairButton()->isCheckable());
    // The crosshair starts switched on, inversion switched off.
    EXPECT_TRUE(group.crosshairButton()->isChecked());
    EXPECT_TRUE(group.invertButton()->isCheckable());
    EXPECT_FALSE(group.invertButton()->isChecked());
    EXPECT_FALSE(group.fitButton()->isCheckable());
    EXPECT_FALSE(group.styleSheet().isEmpty());
    // Two button styles are in use: the one on Fit has no rule for a checked state, the one on
    // Previous does.
    EXPECT_FALSE(group.fitButton()->styleSheet().contains(":checked"));
    EXPECT_TRUE(group.previousButton()->styleSheet().contains(":checked"));
    for (QSpinBox* spinBox : group.sliceSpinBoxes()) {
        // A range from 1 to 1 leaves nothing to choose and agrees with the "1/1" in the plane
        // labels.
        EXPECT_EQ(spinBox->minimum(), 1);
        EXPECT_EQ(spinBox->maximum(), 1);
        EXPECT_EQ(spinBox->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_EQ(spinBox->alignment(), Qt::AlignCenter);
        // Equal minimum and maximum widths fix the box at 72 pixels, so it cannot change size with
        // its number.
        EXPECT_EQ(spinBox->minimumWidth(), 72);
        EXPECT_EQ(spinBox->maximumWidth(), 72);
    }
}

}  // namespace
}  // namespace velk
