#include "ViewAnatomy.h"
#include "PixelBounds.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>

#include "tools/phantom/CbctAnatomy.h"

namespace velk::test {

namespace {

enum class Shade { Dark, Mid, Bright, Unjudged };

Shade ExpectedShade(phantom::Tissue tissue) {
    switch (tissue) {
        case phantom::Tissue::Air:
        case phantom::Tissue::Sinus:
        case phantom::Tissue::Airway:
            return Shade::Dark;
        case phantom::Tissue::SoftTissue:
        case phantom::Tissue::Pulp:
        case phantom::Tissue::Canal:
            return Shade::Mid;
        case phantom::Tissue::Enamel:
        case phantom::Tissue::Dentin:
        case phantom::Tissue::CorticalBone:
        case phantom::Tissue::Implant:
            return Shade::Bright;
        default:
            return Shade::Unjudged;
    }
}

Shade ShownShade(int grey) {
    if (grey < 40) return Shade::Dark;
    if (grey > 215) return Shade::Bright;
    return Shade::Mid;
}

// A pixel of the slice: grey, and either the black of air or a tissue's brightness; the dark
// greys of the labels' antialiased edges are neither.
bool IsSlicePixel(QRgb pixel) {
    const int grey = qGray(pixel);
    return std::abs(qRed(pixel) - qGreen(pixel)) <= 1 &&
           std::abs(qGreen(pixel) - qBlue(pixel)) <= 1 && (grey <= 2 || grey >= 30);
}

double Extent(const phantom::CbctSpec& spec, int axis) {
    return spec.dimensions[axis] * spec.spacing[axis];
}

}  // namespace

std::array<ExpectedView, 3> StandardViews(const phantom::CbctSpec& spec) {
    // The views show patient left to the right; the axial view has anterior up, the others
    // superior up.
    const std::array<double, 3> centre{0.0, 0.0, 0.0};
    return {{{"axial", centre, {1, 0, 0}, {0, -1, 0}, Extent(spec, 0), Extent(spec, 1)},
             {"coronal", centre, {1, 0, 0}, {0, 0, 1}, Extent(spec, 0), Extent(spec, 2)},
             {"sagittal", centre, {0, 1, 0}, {0, 0, 1}, Extent(spec, 1), Extent(spec, 2)}}};
}

std::array<QColor, 3> MprFrameColours() {
    return {QColor(64, 214, 245), QColor(250, 191, 48), QColor(115, 222, 135)};
}

QRect FindViewFrame(const QImage& screenshot, const QColor& frameColour) {
    constexpr int kMinimumSide = 100;
    // The guide lines run over the frame where they leave the view, a few pixels wide each.
    constexpr int kLineGap = 4;
    const QRgb colour = frameColour.rgb();
    const auto is = [&](int x, int y) {
        return screenshot.rect().contains(x, y) &&
               (screenshot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    };
    // How far a run of the colour goes from (x, y) in steps of (dx, dy), across short gaps.
    const auto runEnd = [&](int x, int y, int dx, int dy) {
        int last = 0;
        for (int step = 1, gap = 0; gap <= kLineGap; ++step) {
            if (!screenshot.rect().contains(x + step * dx, y + step * dy)) break;
            if (is(x + step * dx, y + step * dy)) {
                last = step;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return last;
    };
    // Most of a row or column in the colour: the frame's other sides.
    const auto mostly = [&](int x, int y, int dx, int dy, int length) {
        int hits = 0;
        for (int step = 0; step <= length; ++step) hits += is(x + step * dx, y + step * dy);
        return hits * 10 >= length * 9;
    };
    for (int top = 0; top < screenshot.height(); ++top) {
        for (int left = 0; left < screenshot.width(); ++left) {
            if (!is(left, top) || is(left - 1, top)) continue;
            const int right = left + runEnd(left, top, 1, 0);
            if (right - left < kMinimumSide) {
                left = right;
                continue;
            }
            const int bottom = top + runEnd(left, top, 0, 1);
            if (bottom - top >= kMinimumSide && mostly(right, top, 0, 1, bottom - top) &&
                mostly(left, bottom, 1, 0, right - left)) {
                return QRect(QPoint(left + 2, top + 2), QPoint(right - 2, bottom - 2));
            }
            left = right;
        }
    }
    return {};
}

ViewMatch MatchView(const QImage& screenshot, const QRect& viewRegion, const ExpectedView& view) {
    ViewMatch match;
    // The view's background is a bluish gradient, its labels are coloured.
    match.picture = PixelBounds(screenshot, viewRegion, IsSlicePixel);
    if (match.picture.isEmpty()) return match;
    const int left = match.picture.left(), right = match.picture.right();
    const int top = match.picture.top(), bottom = match.picture.bottom();
    // The view fits the slice in one direction and may cut it off, symmetrically, in the other:
    // the larger of the two scales is the true one, and the picture's centre is the slice's.
    const double scale =
        std::max(match.picture.width() / view.widthMm, match.picture.height() / view.heightMm);
    const double centreX = left + match.picture.width() / 2.0;
    const double centreY = top + match.picture.height() / 2.0;
    match.pixelsPerMm = scale;

    int agreeing = 0, total = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double s = (x + 0.5 - centreX) / scale;
            const double t = (centreY - (y + 0.5)) / scale;
            std::array<double, 3> point{};
            for (int c = 0; c < 3; ++c)
                point[c] = view.centre[c] + s * view.right[c] + t * view.up[c];
            const Shade expected = ExpectedShade(phantom::TissueAt(point));
            if (expected == Shade::Unjudged) continue;
            const Shade shown = ShownShade(qGray(screenshot.pixel(x, y)));
            ++total;
            if (shown == expected) ++agreeing;
            if (expected == Shade::Bright) {
                ++match.brightExpected;
                if (shown == Shade::Bright) ++match.bright;
            }
        }
    }
    match.agreement = total > 0 ? static_cast<double>(agreeing) / total : 0.0;
    return match;
}

}  // namespace velk::test
