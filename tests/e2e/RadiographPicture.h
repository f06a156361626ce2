#pragma once

#include <QImage>
#include <QRect>

#include <array>

#include "tools/phantom/RadiographWriter.h"

namespace velk::test {

// How a radiograph of the phantom writer is shown in a view of the screenshot.
struct RadiographMatch {
    QRect picture;  // its grey pixels
    double pixelsPerImagePixel = 0;
    // Share of the picture's pixels within a few grey levels of the image's, under the
    // image's own full-range window: shown as stored (row 0 at the top), upside down, mirrored,
    // turned by 180 degrees.
    double asStored = 0;
    double upsideDown = 0;
    double mirrored = 0;
    double turned = 0;
    // The mean grey of the picture's marker blocks, in the order top-left, top-right,
    // bottom-left, bottom-right.
    std::array<double, 4> cornerMarkers{};
    double topLeftMarker = 0;
    double topRightMarker = 0;
};

// The picture's corners, as cornerMarkers orders them.
enum class PictureCorner { TopLeft, TopRight, BottomLeft, BottomRight, None };

// The corner whose block shows the corner mark's grey, when exactly one does.
PictureCorner MarkerCorner(const RadiographMatch& match, const phantom::RadiographSpec& spec);

RadiographMatch MatchRadiograph(const QImage& screenshot, const QRect& viewRegion,
                                const phantom::RadiographSpec& spec);

// The grey that the image's full-range window gives a stored value.
double DisplayedGrey(const phantom::RadiographSpec& spec, int value);

}  // namespace velk::test
