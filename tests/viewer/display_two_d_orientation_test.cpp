/*
 * Checks how the mirror and flip flags of a 2D radiograph turn into a picture, texts and a plane
 * variant. A small marked image is rendered with each set of flags, and its bright row and grey
 * column tell which way round it came out. The flags carry the image kind too, since a panoramic
 * is upright with the flip on and a cephalometric image with it off; toggling and resetting keep
 * that kind.
 */
#include "viewer/display/TwoDOrientation.h"

#include "display_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velk {
namespace {

// An 8 x 6 radiograph whose stored row 0 (the top as it was taken) is bright and whose stored
// column 0 is mid grey.
constexpr int kWidth = 8, kHeight = 6, kZoom = 10;

img::ImagePtr MarkedRadiograph() {
    const img::ImageGeometry geometry({10, -3, 2}, img::Mat3::identity(), {1, 1, 1},
                                      {kWidth, kHeight, 1});
    // The row is tested first, so the corner pixel shared by both marks is bright.
    return test::MakeDisplayImage(geometry, [](int i, int j, int) {
        return j == 0 ? 1000.0 : i == 0 ? 500.0 : 0.0;
    });
}

struct Picture {
    bool upright;   // the bright row at the top of the view
    bool mirrored;  // the grey column at the right of the view
};

// Renders the marked image with the flags, saves it under the artifact name and reads the marks
// back from the pixels. A failed check does not stop the function, so a Picture comes back either
// way.
Picture Render(const TwoDOrientationFlags& flags, const QString& artifact) {
    const img::ImagePtr image = MarkedRadiograph();
    img::SliceRenderer renderer;
    renderer.setImageNode(test::MakeImageNode(image));
    // Ten view pixels per image pixel, 80 x 60 in all, so a sample 5 pixels from an edge falls in
    // the middle of the outermost row or column.
    renderer.camera().setViewportSize(kWidth * kZoom, kHeight * kZoom);
    ApplyTwoDOrientation(renderer, image->geometry(), flags);
    renderer.sendUpdateSlice();
    const QImage& picture = renderer.picture();
    const auto folder = std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/window";
    std::filesystem::create_directories(folder);
    picture.save(QString::fromStdString((folder / artifact.toStdString()).string()));
    // Half height keeps the left and right samples clear of the bright row, as half width keeps
    // the others clear of the grey column.
    const int middle = picture.height() / 2;
    const auto grey = [&](int column, int row) { return qRed(picture.pixel(column, row)); };
    EXPECT_EQ(grey(picture.width() / 2, 5) + grey(picture.width() / 2, picture.height() - 5), 255)
        << "exactly one of the top and bottom rows is the bright row";
    EXPECT_EQ(grey(5, middle) + grey(picture.width() - 5, middle), 128)
        << "exactly one of the left and right columns is the grey column";
    return {grey(picture.width() / 2, 5) == 255, grey(picture.width() - 5, middle) == 128};
}

// The four states of a marked panoramic and a marked cephalometric image, by their pixels
// and by what the header, the badge and the buttons say.
TEST(TwoDOrientation, FourStatesOfAPanoramicAndACephalometricImage) {
    struct Case {
        const char* name;
        TwoDOrientationFlags flags;
        bool upright;
        bool mirrored;
        const char* orientation;
        const char* badge;
    };
    // Flags are in the order mirror, flip, panoramic. The orientation text names the flags and not
    // the picture: pano-mirror has both set and reads as rotated, though its picture is upright
    // and mirrored. Only the opening state of each kind has a badge other than "adjusted".
    const Case cases[] = {
        {"pano-opening",
         {false, true, true},
         true,
         false,
         "Panorama corrected upright",
         "PANO · upright"},
        {"pano-flip-off",
         {false, false, true},
         false,
         false,
         "Original orientation",
         "PANO · adjusted"},
        {"pano-mirror", {true, true, true}, true, true, "Rotated 180°", "PANO · adjusted"},
        {"pano-rotate-180",
         {true, false, true},
         false,
         true,
         "Mirrored left / right",
         "PANO · adjusted"},
        {"ceph-opening", {false, false, false}, true, false, "Original orientation", "2D review"},
        {"ceph-mirror", {true, false, false}, true, true, "Mirrored left / right", "2D · adjusted"},
        {"ceph-flip", {false, true, false}, false, false, "Flipped top / bottom", "2D · adjusted"},
        {"ceph-rotate-180", {true, true, false}, false, true, "Rotated 180°", "2D · adjusted"},
    };
    for (const Case& c : cases) {
        const Picture picture = Render(c.flags, QStringLiteral("2d-%1.png").arg(c.name));
        EXPECT_EQ(picture.upright, c.upright) << c.name;
        EXPECT_EQ(picture.mirrored, c.mirrored) << c.name;
        const TwoDOrientationTexts texts = TwoDOrientationTextsFor(c.flags);
        EXPECT_EQ(texts.orientation, QString::fromUtf8(c.orientation)) << c.name;
        EXPECT_EQ(texts.badge, QString::fromUtf8(c.badge)) << c.name;
        EXPECT_EQ(TwoDOrientationStatusText(c.flags),
                  "2D orientation: " + QString::fromUtf8(c.orientation));
    }
}

TEST(TwoDOrientation, EveryRadiographOpensUprightAndResetReturnsThere) {
    for (const bool panoramic : {true, false}) {
        const TwoDOrientationFlags opening = OpeningTwoDOrientation(panoramic);
        EXPECT_FALSE(opening.mirrorLeftRight);
        EXPECT_EQ(opening.flipTopBottom, panoramic) << "\"Flip V\" checked on a panoramic";
        // The two kinds open with different flip flags but the same plane variant.
        EXPECT_EQ(OriginalPlaneVariantFor(opening), (OriginalPlaneVariant{true, false}));
        for (const TwoDOrientationFlags& changed :
             {ToggledTwoDFlips(opening), TwoDOrientationFlags{true, false, panoramic},
              TwoDOrientationFlags{false, !panoramic, panoramic}}) {
            // The opening state can be rebuilt from the changed flags because the panoramic flag
            // is still in them.
            EXPECT_EQ(ResetTwoDOrientation(changed), opening);
        }
    }
}

TEST(TwoDOrientation, Rotate180NegatesBothFlags) {
    const TwoDOrientationFlags ceph = OpeningTwoDOrientation(false);
    EXPECT_EQ(ToggledTwoDFlips(ceph), (TwoDOrientationFlags{true, true, false}));
    EXPECT_EQ(ToggledTwoDFlips(ToggledTwoDFlips(ceph)), ceph);
    EXPECT_EQ(ToggledTwoDFlips(TwoDOrientationFlags{true, false, false}),
              (TwoDOrientationFlags{false, true, false}));
    // Starting with the flip on, a panoramic loses it and gains the mirror; the third flag is not
    // negated.
    EXPECT_EQ(ToggledTwoDFlips(OpeningTwoDOrientation(true)),
              (TwoDOrientationFlags{true, false, true}));
}

}  // namespace
}  // namespace velk
