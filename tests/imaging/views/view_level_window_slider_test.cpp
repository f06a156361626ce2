/*
 * Drives a slider with synthetic mouse drags and compares the outcome in three places: the level
 * window stored on the node, the one held by the slider's manager, and a count of notifications. A
 * shared fixture puts one image node with the window 400 to 600 into a storage and shows a slider
 * over it. One test reads painted pixels, the other checks how a drag changes the bounds.
 */
#include "imaging/views/LevelWindowSlider.h"

#include "view_fixtures.h"

#include <gtest/gtest.h>

namespace velk::img {
namespace {

// A slider 20 x 212 pixels: a 200 pixel track over the range [0, 1000], 5 values a pixel.
struct SliderFixture {
    SliderFixture() {
        node->setImage(test::KnownVolume());
        LevelWindow window;
        window.setRange(0, 1000);
        window.setWindowBounds(400, 600, false);
        node->setProperty("levelwindow", window);
        storage.add(node);
        slider.resize(20, 212);
        slider.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
        // Subscribed last, so notifications raised during the set-up are not counted.
        subscription = slider.levelWindowManager().subscribe([this] { ++notified; });
    }
    LevelWindow current() const { return node->get<LevelWindow>("levelwindow", LevelWindow{}); }
    void drag(int fromRow, int toRow) {
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(10, fromRow));
        QTest::mouseMove(&slider, QPoint(10, toRow));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(10, toRow));
    }

    DataStorage storage;
    DataNodePtr node = std::make_shared<DataNode>("volume");
    LevelWindowSlider slider{storage};
    int notified = 0;
    Subscription subscription;
};

TEST(ViewLevelWindowSlider, PaintsTheWindowAsABandOnTheRange) {
    SliderFixture f;
    // 600 at row 86, 400 at row 126.
    EXPECT_DOUBLE_EQ(f.slider.rowOf(600, f.current()), 86.0);
    // The 12 pixels beyond the track put 1000 at row 6; 400 lies 600 / 5 = 120 pixels below it.
    EXPECT_DOUBLE_EQ(f.slider.rowOf(400, f.current()), 126.0);
    const QImage shot = f.slider.grab().toImage();
    const double r = f.slider.devicePixelRatioF();
    // Row 100 stands for 530, inside the band; row 40 stands for 830, above it.
    EXPECT_EQ(shot.pixel(int(3 * r), int(100 * r)), qRgb(0x58, 0xCD, 0xE6));
    EXPECT_NE(shot.pixel(int(3 * r), int(40 * r)), qRgb(0x58, 0xCD, 0xE6));
}

struct SliderDragCase {
    int fromRow, toRow;
    double lower, upper;
};

TEST(ViewLevelWindowSlider, DragsMoveTheBandOrABoundOfTheTopImage) {
    const SliderDragCase cases[] = {
        {106, 86, 500, 700},   // the band, 20 pixels up
        {86, 66, 400, 700},    // the upper bound
        {126, 146, 300, 600},  // the lower bound
        {106, 0, 800, 1000},   // the band stops at the top of the range
        {40, 20, 400, 600},    // outside the band: nothing
    };
    for (const SliderDragCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromRow << " to " << c.toRow);
        SliderFixture f;
        f.drag(c.fromRow, c.toRow);
        // A drag from 106 to 0 asks for 530 values up, but the upper bound has room for 400, so
        // both bounds move by 400 and the width stays 200.
        EXPECT_NEAR(f.current().lowerWindowBound(), c.lower, 1e-9);
        EXPECT_NEAR(f.current().upperWindowBound(), c.upper, 1e-9);
        EXPECT_EQ(f.slider.levelWindowManager().levelWindow(), f.current());
        const bool changed = c.lower != 400 || c.upper != 600;
        EXPECT_EQ(f.notified > 0, changed);
    }
}

}  // namespace
}  // namespace velk::img
