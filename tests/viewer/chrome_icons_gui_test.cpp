/*
 * Checks the chrome's icons, cursors and bundled SVG files by rendering them and looking at the
 * resulting pixels. The tool icons are drawn at 40 by 40, measured with CountInk and compared with
 * each other. The remaining tests cover the fallback for an unknown name, the cursor built from an
 * icon, and the SVG renderer, whose result has the requested size even when the file cannot be
 * drawn.
 */
#include "viewer/chrome/ToolIcons.h"

#include "testsupport/TempDir.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace velk {
namespace {

// The size of this list is also the number of distinct pictures expected, so a name entered twice
// fails the test. The icon sheet test in the screenshots file repeats the list and needs the same
// additions.
const char* const kIconNames[] = {
    "studies",       "retry",      "report",   "settings",  "signout", "window-level",
    "scroll",        "pan",        "zoom",     "crosshair", "rotate",  "slab",
    "axial",         "coronal",    "sagittal", "prev",      "next",    "flip-horizontal",
    "flip-vertical", "rotate-180", "fit",      "invert",    "reset"};

// Opaque pixels and how many of them are light, so that an icon reads on the dark header and
// rail.
struct InkCount {
    int opaque = 0;
    int light = 0;
};

// Walks the picture pixel by pixel. Pixels at half opacity or less are left out of both numbers,
// so soft edges do not count as ink, and light can never exceed opaque.
InkCount CountInk(const QImage& image) {
    InkCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() > 128) {
                ++count.opaque;
                count.light += color.lightness() > 170 ? 1 : 0;
            }
        }
    }
    return count;
}

TEST(ChromeIcons, EveryToolIconLoadsAsALightPicture) {
    std::set<QByteArray> pictures;
    for (const char* name : kIconNames) {
        SCOPED_TRACE(name);
        const QPixmap pixmap = LoadToolIcon(name).pixmap(QSize(40, 40));
        // A fatal check: an icon that does not load ends the test here, and the trace above names
        // it.
        ASSERT_FALSE(pixmap.isNull());
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        const InkCount ink = CountInk(image);
        EXPECT_GT(ink.opaque, 40);
        // Integer arithmetic: with 41 opaque pixels the bound is 123 / 4 = 30, so at least 31 must
        // be light.
        EXPECT_GT(ink.light, ink.opaque * 3 / 4);
        // ARGB32 uses four bytes a pixel, so rows carry no padding and equal pictures give equal
        // bytes. The set keeps one copy of equal pictures, which makes its size fall below the
        // number of names.
        pictures.insert(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(pictures.size(), std::size(kIconNames)) << "two icons look the same";
}

TEST(ChromeIcons, AMissingIconHasNoPictureAndGivesTheArrowCursor) {
    EXPECT_TRUE(LoadToolIcon("no-such-icon").pixmap(QSize(20, 20)).isNull());
    EXPECT_EQ(MakeToolCursor("no-such-icon").shape(), Qt::ArrowCursor);
}

TEST(ChromeIcons, ToolCursorsAreTheIconWithTheHotSpotInTheMiddle) {
    const QCursor cursor = MakeToolCursor("crosshair");
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(28, 28));
    // Half of the 28 pixel side, so the click lands at the centre of the picture.
    EXPECT_EQ(cursor.hotSpot(), QPoint(14, 14));
}

TEST(ChromeIcons, ResourcesLieBesideTheExecutable) {
    for (const char* file : {"logo-velk-toolbar.svg", "velk-icon.svg", "icons/studies.svg"}) {
        EXPECT_TRUE(QFileInfo(ResourceFilePath(file)).isFile()) << file;
    }
}

TEST(ChromeIcons, SvgFilesRenderIntoTransparentPixmapsOfTheGivenSize) {
    const QPixmap logo = RenderSvgToPixmap(ResourceFilePath("logo-velk-toolbar.svg"), {110, 32});
    EXPECT_EQ(logo.size(), QSize(110, 32));
    const QImage logoImage = logo.toImage();
    // A transparent corner shows that the renderer does not paint a backdrop behind the drawing.
    EXPECT_EQ(logoImage.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(CountInk(logoImage.convertToFormat(QImage::Format_ARGB32)).light, 200);

    const QPixmap windowIcon = RenderSvgToPixmap(ResourceFilePath("velk-icon.svg"), {64, 64});
    EXPECT_EQ(windowIcon.toImage().pixelColor(32, 32).alpha(), 255);

    test::TempDir dir;
    const std::filesystem::path broken = dir.path() / "broken.svg";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the renderer opens the file.
    std::ofstream(broken) << "<svg this is not";
    for (const QString& path : {QString::fromStdString(broken.string()),
                                QString::fromStdString((dir.path() / "missing.svg").string())}) {
        // Malformed and absent files behave alike: the caller still gets a pixmap of the requested
        // size, with no opaque ink in it.
        const QImage image = RenderSvgToPixmap(path, {30, 20}).toImage();
        EXPECT_EQ(image.size(), QSize(30, 20));
        EXPECT_EQ(CountInk(image.convertToFormat(QImage::Format_ARGB32)).opaque, 0)
            << path.toStdString();
    }
}

}  // namespace
}  // namespace velk
