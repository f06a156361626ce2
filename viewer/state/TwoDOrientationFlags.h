#pragma once

namespace velk {

// The 2D review's orientation of a radiograph. The flags keep their meaning for the user: a
// panoramic opens with "Flip V" checked, as "Panorama corrected upright". Our Original planes
// already show an image as stored, row 0 at the top, which is upright for every radiograph;
// so the picture is turned upside down only when the flip differs from that panoramic
// default, and "Reset view" brings every image back upright.
struct TwoDOrientationFlags {
    bool mirrorLeftRight = false;
    bool flipTopBottom = false;
    bool panoramaUpright = false;

    bool operator==(const TwoDOrientationFlags&) const = default;
};

}  // namespace velk
