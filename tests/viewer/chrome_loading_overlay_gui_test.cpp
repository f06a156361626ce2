/*
 * Drives the loading overlay through its public calls and reads the outcome back from its labels
 * and progress bar. One showProgress call sets the title, the detail line and the bar together,
 * from a text and two counts. Reports count only after show() has been called and until hide(), so
 * the order of these calls decides what the widgets hold.
 */
#include "viewer/chrome/LoadingOverlay.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(ChromeLoadingOverlay, StartsHiddenWithItsPreparingTexts) {
    LoadingOverlay overlay;
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_EQ(overlay.objectName(), "loadingOverlay");
    EXPECT_EQ(overlay.titleLabel()->objectName(), "loadingTitle");
    EXPECT_EQ(overlay.titleLabel()->text(), "Loading study");
    EXPECT_EQ(overlay.detailLabel()->objectName(), "loadingDetail");
    EXPECT_EQ(overlay.detailLabel()->text(), "Preparing secure imaging data…");
    // A range of 0 to 0 is how QProgressBar shows a busy indicator instead of a share of the work.
    EXPECT_EQ(overlay.progressBar()->minimum(), 0);
    EXPECT_EQ(overlay.progressBar()->maximum(), 0);
    EXPECT_TRUE(overlay.progressBar()->isTextVisible());
    EXPECT_EQ(overlay.progressBar()->minimumWidth(), 240);
    EXPECT_EQ(overlay.progressBar()->maximumWidth(), 360);
    EXPECT_EQ(overlay.cancelButton()->text(), "Cancel");
    EXPECT_EQ(overlay.cancelButton()->toolTip(), "Stop loading this study");
}

TEST(ChromeLoadingOverlay, ShowsEachReportOnItsWidgets) {
    LoadingOverlay overlay;
    // Needed before the first report, because a hidden overlay ignores showProgress.
    overlay.show();

    overlay.showProgress("Checking volume cache…", -1, -1);
    EXPECT_EQ(overlay.titleLabel()->text(), "Checking volume cache…");
    EXPECT_EQ(overlay.detailLabel()->text(),
              "Checking the private local cache before using the network");
    EXPECT_EQ(overlay.progressBar()->maximum(), 0);
    // A busy bar returns an empty text() whatever its format is, so format() is the value that
    // shows no count was set.
    EXPECT_EQ(overlay.progressBar()->format(), "");

    overlay.showProgress("Downloading", 3, 10);
    EXPECT_EQ(overlay.titleLabel()->text(), "Downloading");
    EXPECT_EQ(overlay.detailLabel()->text(), "Securely downloading this series from Velk Cloud");
    EXPECT_EQ(overlay.progressBar()->maximum(), 10);
    EXPECT_EQ(overlay.progressBar()->value(), 3);
    EXPECT_EQ(overlay.progressBar()->text(), "3 / 10");

    // Reaching the total changes the detail line from downloading to preparing, though the
    // reported title is the same.
    overlay.showProgress("Downloading", 10, 10);
    EXPECT_EQ(overlay.detailLabel()->text(), "Download complete. Preparing the diagnostic viewer…");
    EXPECT_EQ(overlay.progressBar()->text(), "10 / 10");

    overlay.showProgress("Downloading", 12, 10);
    // QProgressBar ignores a value outside its range, so the count has to be limited to 10 before
    // it is set. The text keeps the reported 12.
    EXPECT_EQ(overlay.progressBar()->value(), 10);
    EXPECT_EQ(overlay.progressBar()->text(), "12 / 10");

    // Back to no counts: the bar is busy again.
    overlay.showProgress("", -1, -1);
    EXPECT_EQ(overlay.titleLabel()->text(), "Loading study");
    EXPECT_EQ(overlay.progressBar()->minimum(), 0);
    EXPECT_EQ(overlay.progressBar()->maximum(), 0);
}

// The second report would change the title, the detail and the range if it were taken, so the old
// values prove that it was dropped whole.
TEST(ChromeLoadingOverlay, AReportWhileHiddenChangesNothing) {
    LoadingOverlay overlay;
    overlay.show();
    overlay.showProgress("Downloading", 3, 10);
    overlay.hide();
    overlay.showProgress("Checking volume cache…", -1, -1);
    EXPECT_EQ(overlay.titleLabel()->text(), "Downloading");
    EXPECT_EQ(overlay.detailLabel()->text(), "Securely downloading this series from Velk Cloud");
    EXPECT_EQ(overlay.progressBar()->maximum(), 10);
    EXPECT_EQ(overlay.progressBar()->value(), 3);
}

// A child of a window that was never shown is not visible to Qt, yet it is not hidden either once
// show() was called on it. Reports must therefore depend on the hidden state: a test for
// isVisible() would lose this one.
TEST(ChromeLoadingOverlay, AShownOverlayInAWindowNotYetOnScreenTakesReports) {
    QWidget window;
    // The window owns the overlay as its child and deletes it at the end of the test.
    auto* overlay = new LoadingOverlay(&window);
    overlay->show();
    overlay->showProgress("Downloading", 3, 10);
    EXPECT_EQ(overlay->progressBar()->text(), "3 / 10");
}

}  // namespace
}  // namespace velk
