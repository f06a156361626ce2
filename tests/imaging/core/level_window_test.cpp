/*
 * Checks how a level and window are turned into bounds within an allowed range, how an image
 * supplies its first window, and how a lookup table maps values through it to grey. The bounds are
 * level minus and plus half the window. A value is first placed in the window and clamped to its
 * ends, and the table is applied after that.
 */
#include "imaging/core/LevelWindow.h"

#include "imaging/core/Image.h"
#include "imaging/core/LookupTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velk::img {
namespace {

// A single row with one voxel per value, so the scalar range is simply that of the list.
std::shared_ptr<Image> Int16Image(std::vector<std::int16_t> values, std::optional<VoiWindow> voi) {
    auto bytes = std::make_shared<std::vector<std::byte>>(values.size() * 2);
    std::memcpy(bytes->data(), values.data(), bytes->size());
    const int n = static_cast<int>(values.size());
    return std::make_shared<Image>(PixelType::Int16,
                                   ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {n, 1, 1}),
                                   bytes, voi);
}

TEST(LevelWindow, DefaultsAndBounds) {
    LevelWindow lw;
    EXPECT_DOUBLE_EQ(lw.level(), 127.5);
    EXPECT_DOUBLE_EQ(lw.window(), 255);
    // The bounds give level 40 and window 400. The last argument lets the range grow, so its low
    // end moves from 0 to -160 while 255 stays.
    lw.setWindowBounds(-160.0, 240.0, true);
    EXPECT_DOUBLE_EQ(lw.level(), 40);
    EXPECT_DOUBLE_EQ(lw.window(), 400);
    EXPECT_DOUBLE_EQ(lw.rangeMin(), -160);
    lw.setLevelWindow(1000, 4000, false);  // clamped into [-160, 255]
    EXPECT_DOUBLE_EQ(lw.lowerWindowBound(), -160);
    EXPECT_DOUBLE_EQ(lw.upperWindowBound(), 255);
    // The same request, 1000 - 2000 to 1000 + 2000, is taken in full once the range may grow.
    lw.setLevelWindow(1000, 4000, true);
    EXPECT_DOUBLE_EQ(lw.lowerWindowBound(), -1000);
    EXPECT_DOUBLE_EQ(lw.upperWindowBound(), 3000);
}

TEST(LevelWindow, ForImageTakesTheVoiWindowElseTheFullRange) {
    const LevelWindow voi = LevelWindow::forImage(*Int16Image({-100, 0, 900}, VoiWindow{40, 400}));
    EXPECT_DOUBLE_EQ(voi.level(), 40);
    EXPECT_DOUBLE_EQ(voi.window(), 400);
    // The range spans both the VOI window [-160, 240] and the data [-100, 900], so neither is cut
    // off.
    EXPECT_DOUBLE_EQ(voi.rangeMin(), -160);
    EXPECT_DOUBLE_EQ(voi.rangeMax(), 900);
    const LevelWindow full = LevelWindow::forImage(*Int16Image({-100, 0, 900}, std::nullopt));
    EXPECT_DOUBLE_EQ(full.lowerWindowBound(), -100);
    EXPECT_DOUBLE_EQ(full.upperWindowBound(), 900);
}

TEST(LookupTable, WindowFirstThenTable) {
    const LevelWindow lw(100, 200);  // [0, 200]
    struct Case {
        double value;
        int grey;
    };
    // The middle gives 127.5, rounded to 128. The inverse must be 255 minus the rounded grey, 127;
    // rounding after the inversion would give 128.
    for (const Case c :
         {Case{-50, 0}, Case{0, 0}, Case{100, 128}, Case{200, 255}, Case{900, 255}}) {
        EXPECT_EQ(LookupTable(LookupTableType::Grayscale).grey(c.value, lw), c.grey) << c.value;
        EXPECT_EQ(LookupTable(LookupTableType::InverseGrayscale).grey(c.value, lw), 255 - c.grey);
    }
    EXPECT_EQ(LookupTable().colour(200, lw), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace velk::img
