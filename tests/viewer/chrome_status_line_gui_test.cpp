/*
 * Checks that a message too long for the status line loses text before its cause, the part from
 * the last colon on, and keeps that cause readable. The fixture puts a real StatusLine in a
 * window, changes its text and the window's width, lets the layout settle, then compares the
 * reported text, the painted pixels and the tooltip. The last test calls ElideStatusText directly
 * with font metrics and a width, which also reaches widths where not even the cause fits.
 */
#include "viewer/chrome/StatusLine.h"

#include "app/ApplicationStyleSheet.h"
#include "viewer/chrome/StatusTextElision.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velk {
namespace {

// Ends in a slash, so a file name can follow directly, and holds no colon that could pass for the
// start of a cause.
const QString kDeepFolder = QStringLiteral(
    "/home/radiology/clinic-shared-storage/cone-beam-ct-archive/oral-and-maxillofacial-imaging/"
    "referrals-2024/patient-studies-awaiting-second-reading/velk-viewer-cache/");

// The rightmost column that holds text, darker than the white status bar; -1 for none.
int RightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            // Antialiased pixels at a glyph's edge can be 160 or lighter and are passed over, so
            // the column found may lie slightly left of the true edge.
            if (qGray(image.pixel(x, y)) < 160) return x;
        }
    }
    return -1;
}

// The status line as the window has it: the stretching widget of a main window's status bar.
class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setStyleSheet(ApplicationStyleSheet());
        line_ = new StatusLine(QStringLiteral("Ready"));
        window_.statusBar()->addWidget(line_, 1);
        window_.resize(1600, 200);
        window_.show();
    }
    // The style sheet belongs to the application object and would otherwise carry over into later
    // tests of the same process.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // The line's pixels within the window, as a person sees them.
    QImage Shot() {
        // Layout requests wait in the event queue; unless they are delivered first, the grab could
        // show the line at its old size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return window_.grab(QRect(line_->mapTo(&window_, QPoint(0, 0)), line_->size())).toImage();
    }
    void Save(const std::string& name) {
        const auto folder = std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/window";
        std::filesystem::create_directories(folder);
        window_.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }

    QMainWindow window_;
    // The status bar owns the line once it is added, so it is destroyed with window_ and must not
    // be deleted here.
    StatusLine* line_ = nullptr;
};

TEST_F(StatusLineTest, ALongFailureKeepsItsCauseOnTheLineAndAllOfItInTheTooltip) {
    const struct {
        QString text;
        QString cause;
    } cases[] = {
        {QStringLiteral("Load failed \u2014 Cannot read DICOM file ") + kDeepFolder.repeated(2) +
             QStringLiteral("1.2.826.0.1.3680043.8.498.10117.dcm: truncated pixel data"),
         QStringLiteral(": truncated pixel data")},
        {QStringLiteral("Load failed \u2014 Cannot write temporary DICOM file: ") +
             kDeepFolder.repeated(2) +
             QStringLiteral("a1b2c3d4-e5f6a7b8-c9d0e1f2-a3b4c5d6-e7f8a9b0.dcm: No space left on "
                            "device"),
         QStringLiteral(": No space left on device")},
    };
    // One widget goes through both widths and both texts, so a shown text left over from the
    // previous round would fail.
    for (const int windowWidth : {1600, 1100}) {
        window_.resize(windowWidth, 200);
        for (const auto& c : cases) {
            SCOPED_TRACE(windowWidth);
            SCOPED_TRACE(c.text.toStdString());
            line_->setText(c.text);
            // Taken before the width and shown text are read, because Shot also settles the layout
            // they depend on.
            const QImage shot = Shot();
            const QString shown = line_->displayedText();
            const int width = line_->contentsRect().width();
            // A text that fits would pass the start and end checks without any elision, so the
            // case must overflow first.
            ASSERT_GT(line_->fontMetrics().horizontalAdvance(c.text), width);
            EXPECT_EQ(line_->text(), c.text);
            EXPECT_TRUE(shown.endsWith(c.cause)) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Load failed \u2014 Cannot ")))
                << shown.toStdString();
            EXPECT_LE(line_->fontMetrics().horizontalAdvance(shown), width);
            // What is painted is that text: the ink ends where it ends, not at the edge.
            const int inkEnd = RightmostInk(shot);
            const int textEnd =
                line_->contentsRect().left() + line_->fontMetrics().horizontalAdvance(shown);
            // An advance width includes the space beside the last glyph, so ink and advance agree
            // only to within a few pixels.
            EXPECT_NEAR(inkEnd, textEnd, 3);

            QHelpEvent hover(QEvent::ToolTip, QPoint(10, 5), line_->mapToGlobal(QPoint(10, 5)));
            QApplication::sendEvent(line_, &hover);
            EXPECT_EQ(QToolTip::text(), c.text);
        }
    }
    // The loop ends on the other case, so the first text is put back for the picture, at the 1100
    // width.
    line_->setText(cases[0].text);
    Save("status-line-dicom-read-failure");
}

TEST(ElideStatusText, FitsWhatItCanAndKeepsTheCause) {
    const QFontMetrics metrics(QApplication::font());
    const QString cause = QStringLiteral(": File too large");
    const QString text = QStringLiteral("Load failed \u2014 Cannot write temporary DICOM file: ") +
                         kDeepFolder + QStringLiteral("x.dcm") + cause;
    // Short enough: unchanged.
    EXPECT_EQ(ElideStatusText(QStringLiteral("Ready"), metrics, 400), QStringLiteral("Ready"));
    // The exact width still counts as fitting: the limit is inclusive.
    EXPECT_EQ(ElideStatusText(text, metrics, metrics.horizontalAdvance(text)), text);
    for (const int width : {700, 400, 250}) {
        SCOPED_TRACE(width);
        const QString shown = ElideStatusText(text, metrics, width);
        EXPECT_TRUE(shown.endsWith(cause)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
    }
    // Narrower than the cause: the cause alone, cut at its end.
    const int narrow = metrics.horizontalAdvance(QStringLiteral("File too"));
    const QString cut = ElideStatusText(text, metrics, narrow);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("File"))) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), narrow);
    // No cause to keep: the middle goes.
    const QString plain = kDeepFolder.repeated(3);
    const QString middle = ElideStatusText(plain, metrics, 300);
    EXPECT_TRUE(middle.startsWith(QStringLiteral("/home/"))) << middle.toStdString();
    EXPECT_TRUE(middle.endsWith(QStringLiteral("cache/"))) << middle.toStdString();
}

}  // namespace
}  // namespace velk
