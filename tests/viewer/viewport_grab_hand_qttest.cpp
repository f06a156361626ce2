/*
 * Follows the cursor of a plain widget after GrabHandCursor::install: an open hand at rest, a
 * closed one while a mouse button is down. It turns back at the release, and also when the pointer
 * leaves before any release has arrived.
 */
#include "viewer/viewports/GrabHandCursor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace velk {
namespace {

TEST(GrabHandCursor, OpenOverTheViewClosedWhileAButtonIsHeldOpenAgainAtReleaseOrLeave) {
    QWidget view;
    view.resize(200, 200);
    GrabHandCursor::install(view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);

    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        QTest::mousePress(&view, button, {}, {50, 50});
        EXPECT_EQ(view.cursor().shape(), Qt::ClosedHandCursor) << button;
        QTest::mouseRelease(&view, button, {}, {60, 60});
        EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor) << button;
    }

    QTest::mousePress(&view, Qt::LeftButton, {}, {50, 50});
    // Sent directly with the button still down, so it is the leave event alone that must reopen
    // the hand.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
}

}  // namespace
}  // namespace velk
