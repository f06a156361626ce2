#include "ViewAnatomy.h"

#include <QColor>

#include <algorithm>

#include "tools/phantom/CbctAnatomy.h"

namespace velk::test {

namespace {

enum class Shade { Dark, Mid, Bright, Unjudged };

Shade ExpectedShade(phantom::Tissue tissue) {
    switch (tissue) {
        case phantom::Tissue::Air:
            return Shade::Dark;
        case phantom::Tissue::SoftTissue:
        case phantom::Tissue::Pulp:
        case phantom::Tissue::Canal:
            return Shade::Mid;
        case phantom::Tissue::Enamel:
        case phantom::Tissue::Dentin:
        case phantom::Tissue::CorticalBone:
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

bool IsPureBlack(QRgb pixel) {
    return qRed(pixel) <= 2 && qGreen(pixel) <= 2 && qBlue(pixel) <= 2;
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

std::array<QRect, 3> MprViewRegions() {
    // Inside the coloured frames of the window at its minimum size, 1100 x 700.
    return {QRect(290, 138, 355, 216), QRect(651, 138, 355, 216), QRect(290, 360, 355, 315)};
}

ViewMatch MatchView(const QImage& screenshot, const QRect& viewRegion, const ExpectedView& view) {
    ViewMatch match;
    const QRect region = viewRegion.intersected(screenshot.rect());
    int left = region.right(), right = region.left(), top = region.bottom(), bottom = region.top();
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!IsPureBlack(screenshot.pixel(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (left > right || top > bottom) return match;
    match.picture = QRect(QPoint(left, top), QPoint(right, bottom));

    int agreeing = 0, total = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double s = ((x - left) + 0.5) / match.picture.width() - 0.5;
            const double t = 0.5 - ((y - top) + 0.5) / match.picture.height();
            std::array<double, 3> point{};
            for (int c = 0; c < 3; ++c) {
                point[c] = view.centre[c] + s * view.widthMm * view.right[c] +
                           t * view.heightMm * view.up[c];
            }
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
