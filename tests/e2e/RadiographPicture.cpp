/*
 * Measures how a screenshot shows a phantom radiograph, by comparing each pixel of the picture
 * with the grey the image predicts for it. MatchRadiograph finds the picture by its neutral
 * colour, derives the scale from its size, then scores four orientations and averages the four
 * corner blocks. MarkerCorner takes that result afterwards and names the corner whose block has
 * the mark's grey. Both turn stored values into screen greys through DisplayedGrey, so they share
 * one window and one tolerance.
 */
#include "RadiographPicture.h"
#include "PixelBounds.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velk::test {

namespace {

// Grey to within a level: the view's own background is bluish, its labels coloured.
bool IsGrey(QRgb pixel) {
    // Each test compares neighbouring channels, so red and blue may still differ by 2.
    return std::abs(qRed(pixel) - qGreen(pixel)) <= 1 &&
           std::abs(qGreen(pixel) - qBlue(pixel)) <= 1;
}

// Interpolation blurs the edges between drawn regions; the rest must match closely.
constexpr int kGreyTolerance = 12;

}  // namespace

double DisplayedGrey(const phantom::RadiographSpec& spec, int value) {
    // The divisor is one above the maximum, so the result stays below 255: with a maximum of 4095,
    // 2048 gives 127.5 and 4095 about 254.9.
    return 255.0 * value / (phantom::MaxValue(spec) + 1);
}

RadiographMatch MatchRadiograph(const QImage& screenshot, const QRect& viewRegion,
                                const phantom::RadiographSpec& requested) {
    const phantom::RadiographSpec spec = phantom::Resolved(requested);
    RadiographMatch match;
    match.picture = PixelBounds(screenshot, viewRegion, IsGrey);
    // Leaving here keeps the scale and the pixel total below from being zero when they divide;
    // every score stays 0.
    if (match.picture.isEmpty()) return match;
    const int left = match.picture.left(), right = match.picture.right();
    const int top = match.picture.top(), bottom = match.picture.bottom();
    // Fitted into the view, so the image's larger relative extent sets the scale.
    const double scale = std::min(static_cast<double>(match.picture.width()) / spec.columns,
                                  static_cast<double>(match.picture.height()) / spec.rows);
    match.pixelsPerImagePixel = scale;

    const std::vector<std::uint16_t> pixels = phantom::DisplayedPixels(spec);
    const auto expected = [&](int row, int column) {
        return DisplayedGrey(spec, pixels[static_cast<std::size_t>(row) * spec.columns + column]);
    };
    long total = 0, asStored = 0, upsideDown = 0, mirrored = 0, turned = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Samples at the pixel's centre. The clamp matters because the smaller scale is used:
            // a 101 x 50 picture of a 200 x 100 image has scale 0.5, and its last column gives
            // 100.5 / 0.5 = 201, held to 199.
            const int row = std::clamp(static_cast<int>((y + 0.5 - top) / scale), 0, spec.rows - 1);
            const int column =
                std::clamp(static_cast<int>((x + 0.5 - left) / scale), 0, spec.columns - 1);
            const int shown = qGray(screenshot.pixel(x, y));
            const auto agrees = [&](double grey) {
                return std::abs(shown - grey) <= kGreyTolerance;
            };
            // The four tests are independent, so one pixel can count for several orientations and
            // the shares need not add up to 1.
            ++total;
            asStored += agrees(expected(row, column));
            upsideDown += agrees(expected(spec.rows - 1 - row, column));
            mirrored += agrees(expected(row, spec.columns - 1 - column));
            turned += agrees(expected(spec.rows - 1 - row, spec.columns - 1 - column));
        }
    }
    match.asStored = static_cast<double>(asStored) / total;
    match.upsideDown = static_cast<double>(upsideDown) / total;
    match.mirrored = static_cast<double>(mirrored) / total;
    match.turned = static_cast<double>(turned) / total;

    // The inner part of each block, clear of the blur at its edges.
    const int side = static_cast<int>(phantom::kMarkerRows * scale);
    // Averages the middle half in each direction: a side of 10 covers offsets 2 to 6, 25 pixels. A
    // side below 2 covers none and gives 0.
    const auto meanGrey = [&](int x0, int y0) {
        double sum = 0;
        int count = 0;
        for (int y = y0 + side / 4; y < y0 + side * 3 / 4; ++y)
            for (int x = x0 + side / 4; x < x0 + side * 3 / 4; ++x, ++count)
                sum += qGray(screenshot.pixel(x, y));
        return count > 0 ? sum / count : 0.0;
    };
    // The order must follow PictureCorner, since MarkerCorner casts the index to it. The + 1 makes
    // the far blocks end on the picture's last pixel.
    match.cornerMarkers = {meanGrey(left, top), meanGrey(right + 1 - side, top),
                           meanGrey(left, bottom + 1 - side),
                           meanGrey(right + 1 - side, bottom + 1 - side)};
    match.topLeftMarker = match.cornerMarkers[0];
    match.topRightMarker = match.cornerMarkers[1];
    return match;
}

PictureCorner MarkerCorner(const RadiographMatch& match, const phantom::RadiographSpec& spec) {
    const double mark = DisplayedGrey(spec, phantom::MarkerCornerValue(spec));
    PictureCorner found = PictureCorner::None;
    for (std::size_t i = 0; i < match.cornerMarkers.size(); ++i) {
        if (std::abs(match.cornerMarkers[i] - mark) > kGreyTolerance) continue;
        // A second matching corner makes the answer ambiguous, so it counts as none.
        if (found != PictureCorner::None) return PictureCorner::None;
        found = static_cast<PictureCorner>(i);
    }
    return found;
}

}  // namespace velk::test
