/*
 * Follows the mouse cursor over the MPR views while buttons are pressed, dragged and released
 * under different tools. Two cursors are compared, the one set on the view and the one the window
 * really shows, since the first can change without the second. Mouse events go to the native
 * window handle, so Qt itself finds the view under the pointer. The pointer must therefore be
 * moved over the view first, and Settle follows before a cursor is read.
 */
#include "WindowTestSupport.h"

#include <QCursor>
#include <QWindow>

namespace velk::test {
namespace {

class ToolCursorTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before a study is opened.
        if (IsSkipped()) return;
        OpenStudyAAndWait();
    }
    QPoint CentreOf(const char* view) const {
        // A point beside the view's centre, mapped to window coordinates because the events are
        // sent to the window.
        return View(view).mapTo(window_.get(), View(view).rect().center() + QPoint(30, 20));
    }
    // The cursor the window shows now, and the one its view carries.
    Qt::CursorShape Shown() const { return window_->windowHandle()->cursor().shape(); }
    Qt::CursorShape OnView(const char* view) const { return View(view).cursor().shape(); }
};

TEST_F(ToolCursorTest, ThePanToolShowsAClosedHandWhileAButtonIsHeldAndTheOpenHandOtherwise) {
    window_->setToolMode(ToolMode::Pan);
    Settle();
    for (const char* view : {"Axial", "Coronal", "Sagittal"}) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
            SCOPED_TRACE(testing::Message() << view << ", button " << button);
            const QPoint at = CentreOf(view);
            QTest::mouseMove(window_->windowHandle(), at);
            Settle();
            EXPECT_EQ(OnView(view), Qt::OpenHandCursor);
            EXPECT_EQ(Shown(), Qt::OpenHandCursor);
            QTest::mousePress(window_->windowHandle(), button, {}, at);
            Settle();
            EXPECT_EQ(OnView(view), Qt::ClosedHandCursor);
            EXPECT_EQ(Shown(), Qt::ClosedHandCursor);
            // Still closed while the hand drags the picture.
            QTest::mouseEvent(QTest::MouseMove, window_->windowHandle(), button, {},
                              at + QPoint(25, 10));
            Settle();
            EXPECT_EQ(Shown(), Qt::ClosedHandCursor);
            // Released where the drag ended. The next button or view then starts with nothing
            // held.
            QTest::mouseRelease(window_->windowHandle(), button, {}, at + QPoint(25, 10));
            Settle();
            EXPECT_EQ(OnView(view), Qt::OpenHandCursor);
            EXPECT_EQ(Shown(), Qt::OpenHandCursor);
        }
    }
}

TEST_F(ToolCursorTest, OtherToolsKeepTheirCursorWhileAButtonIsHeld) {
    window_->setToolMode(ToolMode::Zoom);
    Settle();
    const QPoint at = CentreOf("Coronal");
    QTest::mouseMove(window_->windowHandle(), at);
    Settle();
    // Remembered instead of named, so the test asks only that pressing and releasing leave it
    // unchanged.
    const Qt::CursorShape zoom = OnView("Coronal");
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_EQ(OnView("Coronal"), zoom);
    EXPECT_NE(Shown(), Qt::ClosedHandCursor);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_EQ(OnView("Coronal"), zoom);
}

TEST_F(ToolCursorTest, LeavingThePanToolInTheMiddleOfADragLeavesNoClosedHandBehind) {
    window_->setToolMode(ToolMode::Pan);
    Settle();
    const QPoint at = CentreOf("Axial");
    QTest::mouseMove(window_->windowHandle(), at);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    Settle();
    // The drag must really be under way, otherwise the checks at the end would prove nothing.
    ASSERT_EQ(OnView("Axial"), Qt::ClosedHandCursor);
    // The tool changes while the button is still down, and the release reaches the new tool.
    QTest::keyClick(window_.get(), Qt::Key_Z);
    Settle();
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_NE(OnView("Axial"), Qt::ClosedHandCursor);
    EXPECT_NE(OnView("Axial"), Qt::OpenHandCursor);
}

}  // namespace
}  // namespace velk::test
