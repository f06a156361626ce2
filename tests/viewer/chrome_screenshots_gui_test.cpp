/*
 * Builds the viewer's chrome in a real window under the application's style sheet, checks that
 * texts fit their widgets, and saves pictures of the result. Tests on the ChromeWindow fixture set
 * a view mode through apply, adjust the controls, let the event loop settle the layout, and then
 * measure and save. Two further checks draw the tool icons on both background colours and look at
 * the font that is really used.
 */
#include "app/ApplicationStyleSheet.h"
#include "viewer/chrome/ChromeViewMode.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

namespace velk {
namespace {

// Creates the folder on demand, so a picture can be saved in any test order or when one test runs
// alone.
std::filesystem::path ArtefactDir() {
    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/window";
    std::filesystem::create_directories(dir);
    return dir;
}

// A failed save is reported but does not stop the test, so later pictures are still written. The
// name must be unique among the tests, as an existing file is replaced.
void Save(const QPixmap& picture, const std::string& name) {
    const std::filesystem::path path = ArtefactDir() / (name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG")) << path;
}

// A part as it shows inside its window, over the backgrounds of the widgets behind it.
QPixmap GrabInWindow(QWidget* part) {
    QWidget* window = part->window();
    return window->grab().copy(QRect(part->mapTo(window, QPoint(0, 0)), part->size()));
}

// The chrome framed as the workspace window frames it, under the application's style sheet:
// header bar on top, a study list at the left, the viewer column with its header, the loading
// overlay, a dark viewport area and the tool rail.
class ChromeWindow : public testing::Test {
protected:
    void SetUp() override {
        // Set before the widgets are made, so their first layout already uses the styled fonts and
        // sizes. It applies to the whole application, which is why TearDown clears it.
        qApp->setStyleSheet(ApplicationStyleSheet());
        headerBar = new HeaderBar(
            {"Riverside Dental Imaging", "Dr. Ana Ruiz", "ana@example.org", "https://gateway"},
            &window);
        window.addToolBar(Qt::TopToolBarArea, headerBar);

        auto* central = new QWidget(&window);
        auto* row = new QHBoxLayout(central);
        auto* studyList = new QLabel("Study list", central);
        studyList->setFixedWidth(330);
        row->addWidget(studyList);
        auto* column = new QWidget(central);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(8);
        viewerHeader = new ViewerHeader(column);
        columnLayout->addWidget(viewerHeader);
        overlay = new LoadingOverlay(column);
        columnLayout->addWidget(overlay);
        auto* workRow = new QHBoxLayout();
        auto* viewports = new QWidget(column);
        viewports->setStyleSheet("QWidget { background: #000000; }");
        workRow->addWidget(viewports, 1);
        toolRail = new ToolRail(column);
        workRow->addWidget(toolRail);
        columnLayout->addLayout(workRow, 1);
        row->addWidget(column, 1);
        window.setCentralWidget(central);
        window.statusBar()->addWidget(new QLabel("Ready"), 1);
        window.resize(1280, 860);
        window.show();
        // Sizes and visibility are dependable only once the window is on screen. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Switches the header bar, viewer header and rail together, then handles pending events so
    // that the new layout is in place before a test measures it. Controls changed afterwards need
    // another processEvents call.
    void apply(ViewMode mode, const ChromeViewModeInput& input) {
        ApplyViewModeToChrome(mode, input, {headerBar, viewerHeader, toolRail});
        QApplication::processEvents();
    }
    void saveAll(const std::string& mode) {
        Save(window.grab(), "chrome-" + mode + "-window");
        // Hidden parts get no picture: the overlay appears only in tests that show it. The mode
        // becomes part of the file name, as in chrome-mpr-tool-rail.png.
        for (auto [part, name] : {std::pair<QWidget*, const char*>{headerBar, "header-bar"},
                                  {toolRail, "tool-rail"},
                                  {overlay, "loading-overlay"}}) {
            if (part->isVisible()) {
                Save(GrabInWindow(part), "chrome-" + mode + "-" + name);
            }
        }
    }

    // Owns the widgets below through Qt's parent links, so the plain pointers need no delete and
    // are valid as long as the window is. GoogleTest makes a new fixture for each test, so no
    // state carries over.
    QMainWindow window;
    HeaderBar* headerBar = nullptr;
    ViewerHeader* viewerHeader = nullptr;
    LoadingOverlay* overlay = nullptr;
    ToolRail* toolRail = nullptr;
};

// A text fits its widget when the widget is at least as large as it asks to be.
void ExpectNotClipped(QWidget* widget, const std::string& what) {
    // A hidden widget passes unchecked, so a test must show the part before calling this.
    if (!widget->isVisible()) {
        return;
    }
    // Width is held to the preferred size but height only to the minimum, so a widget may be
    // squeezed vertically down to that minimum.
    EXPECT_GE(widget->width(), widget->sizeHint().width()) << what;
    EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << what;
}

// The fixed-size slab boxes: the ink of their current text fits between the box's left border
// and padding (6 pixels) and its arrow or the end of its text field.
void ExpectComboTextFits(QComboBox& combo) {
    QStyleOptionComboBox option;
    // Copies the box's size, font and state into the option; without them the style could not work
    // out where the arrow lies.
    option.initFrom(&combo);
    option.currentText = combo.currentText();
    const QRect arrow = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxArrow, &combo);
    // Measures the drawn ink, not the advance width, which includes the space around the glyphs.
    // With the arrow starting at 90, the text may be 84 pixels wide.
    EXPECT_LE(combo.fontMetrics().tightBoundingRect(combo.currentText()).width(), arrow.left() - 6)
        << combo.currentText().toStdString();
}

// QSpinBox draws its text in an inner line edit, so that child's width is the real limit. The text
// is taken from the spin box and thus includes any prefix or suffix.
void ExpectSpinBoxTextFits(QSpinBox& spinBox) {
    QLineEdit* edit = spinBox.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_LE(edit->fontMetrics().tightBoundingRect(spinBox.text()).width(), edit->width())
        << spinBox.text().toStdString();
}

// Checks only visible buttons, against their width less 6 pixels: a 60-pixel button has room for
// 54. A button without text needs no room and passes.
void ExpectRailTextsFit(const ToolRail& rail) {
    for (QToolButton* button : rail.findChildren<QToolButton*>()) {
        if (!button->isVisible()) continue;
        // 1 px of padding and up to 2 px of border each side of the text.
        const int room = button->width() - 2 * (1 + 2);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room)
            << button->text().toStdString();
    }
}

TEST_F(ChromeWindow, NoStudy) {
    apply(ViewMode::None, {});
    // Shown before its labels are measured, because ExpectNotClipped skips hidden widgets.
    overlay->show();
    overlay->showProgress("Checking volume cache…", -1, -1);
    QApplication::processEvents();
    ExpectNotClipped(overlay->titleLabel(), "overlay title");
    ExpectNotClipped(overlay->detailLabel(), "overlay detail");
    ExpectNotClipped(headerBar->workspaceLabel(), "workspace label");
    for (QAction* action : headerBar->actions()) {
        // A tool bar hides the widgets that do not fit and moves them to its extension menu. A
        // visible action with a hidden widget therefore means that the bar is too narrow.
        if (QWidget* widget = headerBar->widgetForAction(action); widget && action->isVisible()) {
            EXPECT_TRUE(widget->isVisible()) << action->text().toStdString() << " overflowed";
            ExpectNotClipped(widget, action->text().toStdString());
        }
    }
    saveAll("none");
}

TEST_F(ChromeWindow, VolumeInMpr) {
    ChromeViewModeInput input;
    // The UID has 64 characters, the longest DICOM allows, so the header is laid out with the
    // widest identifier it can be given.
    input.study = {"DOE^JANE", "1.2.826.0.1.3680043.8.498.12345678901234567890123456789012345678",
                   "CBCT", "20240131"};
    apply(ViewMode::Mpr, input);
    // As the slab controller shows a slab that is on.
    toolRail->controls().thickSlab->setChecked(true);
    // The state is set by hand, since this fixture creates only the chrome widgets.
    toolRail->controls().slabMethod->setEnabled(true);
    toolRail->controls().slabThickness->setEnabled(true);
    toolRail->controls().windowLevel->setChecked(true);
    toolRail->controls().slabMethod->setCurrentIndex(1);  // the longest method name
    overlay->show();
    overlay->showProgress("Downloading", 3, 10);
    QApplication::processEvents();
    ExpectRailTextsFit(*toolRail);
    ExpectNotClipped(viewerHeader->titleLabel(), "title");
    ExpectNotClipped(viewerHeader->modeBadge(), "mode badge");
    ExpectComboTextFits(*toolRail->controls().slabMethod);
    ExpectSpinBoxTextFits(*toolRail->controls().slabThickness);
    saveAll("mpr");
    // The rail scrolls: the last section is reachable.
    toolRail->scrollArea()->ensureWidgetVisible(toolRail->controls().layouts[3]);
    // Lets the scrolled rail settle before the second picture is taken.
    QApplication::processEvents();
    Save(GrabInWindow(toolRail), "chrome-mpr-tool-rail-scrolled");
}

TEST_F(ChromeWindow, RadiographInTwoD) {
    ChromeViewModeInput input;
    input.study = {"ROE^JOHN", "1.2.3.4.5", "PX", "20240202"};
    input.panoramicUpright = true;
    apply(ViewMode::TwoD, input);
    toolRail->controls().invert->setChecked(true);
    toolRail->controls().mirror->setChecked(true);
    overlay->show();
    // The second number is larger than the third, unlike in the MPR test. The bar and the cancel
    // button must keep their size with such input too.
    overlay->showProgress("Downloading", 12, 10);
    QApplication::processEvents();
    ExpectRailTextsFit(*toolRail);
    ExpectNotClipped(overlay->progressBar(), "progress bar");
    ExpectNotClipped(overlay->cancelButton(), "cancel");
    saveAll("twod");
    // The window never shows the study controls; how they would look in the bar, for the
    // record.
    headerBar->setStudyControlsVisible(true);
    // Widens the window to give the study controls room beside the rest of the bar. The layout
    // must settle before the grab, which cuts the controls out of the window's picture.
    window.resize(1900, 860);
    QApplication::processEvents();
    Save(GrabInWindow(headerBar->studyControls()), "chrome-twod-study-controls");
    headerBar->setStudyControlsVisible(false);
}

// Every tool icon at 40 pixels on the header's navy and on the rail's dark blue.
TEST(ChromeIconSheet, DrawsEveryIconOnBothBackgrounds) {
    const QStringList names{
        "studies",       "retry",      "report",   "settings",  "signout", "window-level",
        "scroll",        "pan",        "zoom",     "crosshair", "rotate",  "slab",
        "axial",         "coronal",    "sagittal", "prev",      "next",    "flip-horizontal",
        "flip-vertical", "rotate-180", "fit",      "invert",    "reset"};
    constexpr int kCell = 48;
    // One column per icon and one row per background: 23 names give a sheet of 1104 x 96 pixels.
    // The two fills cover it completely, which matters because a new pixmap has undefined content.
    QPixmap sheet(kCell * names.size(), kCell * 2);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, sheet.width(), kCell, QColor("#002B5B"));
    painter.fillRect(0, kCell, sheet.width(), kCell, QColor("#06182C"));
    for (int i = 0; i < names.size(); ++i) {
        const QPixmap icon = LoadToolIcon(names[i]).pixmap(QSize(40, 40));
        // A name that yields no picture fails here by name, and the loop goes on to report any
        // others.
        EXPECT_FALSE(icon.isNull()) << names[i].toStdString();
        // A 40-pixel icon in a 48-pixel cell leaves a margin of 4, so the icon at index 2 starts
        // at x = 100.
        painter.drawPixmap(i * kCell + 4, 4, icon);
        painter.drawPixmap(i * kCell + 4, kCell + 4, icon);
    }
    // Painting has to end before the pixmap is saved.
    painter.end();
    Save(sheet, "chrome-icons");
}

TEST_F(ChromeWindow, TextsResolveToAnInstalledProportionalFont) {
    // QFontInfo describes the font the system matched, whereas QFont would only repeat what the
    // style sheet asked for. A fixed-pitch result would show that the match fell back to an
    // unsuitable family.
    const QFontInfo info(viewerHeader->titleLabel()->font());
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_FALSE(info.fixedPitch()) << info.family().toStdString();
    std::cout << "resolved font: " << info.family().toStdString() << "\n";
}

}  // namespace
}  // namespace velk
