#include "ViewLaterality.h"
#include "PixelBounds.h"

#include <QColor>

#include <cstdlib>

namespace velk::test {

namespace {

// The letters' pale blue (191, 228, 255 at 85 %), apart from the guides' saturated colours and
// the slice's greys.
bool IsLetterPixel(QRgb pixel) {
    return qRed(pixel) >= 140 && qBlue(pixel) >= 200 && qBlue(pixel) - qRed(pixel) >= 25;
}

// "L" or "R" by the glyph's shape: an L leaves the top right quarter of its box empty, the bowl
// of an R fills it. 0 for no letter or another one.
char EdgeLetter(const QImage& screenshot, const QRect& band) {
    const QRect box = PixelBounds(screenshot, band, IsLetterPixel);
    if (box.width() < 5 || box.height() < 8) return 0;
    const QPoint middle = box.center();
    int all = 0, topRight = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!IsLetterPixel(screenshot.pixel(x, y))) continue;
            ++all;
            topRight += x > middle.x() && y < middle.y();
        }
    }
    if (topRight * 20 < all) return 'L';
    if (topRight * 10 > all) return 'R';
    return 0;
}

}  // namespace

ScreenSide SideOfLetterL(const QImage& screenshot, const QRect& frame) {
    // The letters sit a few pixels inside the edges, centred on the frame's height.
    constexpr int kBandWidth = 40;
    constexpr int kBandHalfHeight = 18;
    const int middle = frame.center().y();
    const QRect left(frame.left(), middle - kBandHalfHeight, kBandWidth, 2 * kBandHalfHeight);
    const QRect right(frame.right() - kBandWidth + 1, middle - kBandHalfHeight, kBandWidth,
                      2 * kBandHalfHeight);
    const char onLeft = EdgeLetter(screenshot, left);
    const char onRight = EdgeLetter(screenshot, right);
    if (onLeft == 'L' && onRight == 'R') return ScreenSide::Left;
    if (onLeft == 'R' && onRight == 'L') return ScreenSide::Right;
    return ScreenSide::Unknown;
}

MetalPixels MetalPixelsOf(const QImage& screenshot, const QRect& picture) {
    MetalPixels metal;
    const double centre = picture.left() + picture.width() / 2.0;
    const QRect region = picture.intersected(screenshot.rect());
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb pixel = screenshot.pixel(x, y);
            const bool neutral = std::abs(qRed(pixel) - qGreen(pixel)) <= 1 &&
                                 std::abs(qGreen(pixel) - qBlue(pixel)) <= 1;
            if (!neutral || qGray(pixel) < 245) continue;
            ++(x + 0.5 < centre ? metal.left : metal.right);
        }
    }
    return metal;
}

}  // namespace velk::test
