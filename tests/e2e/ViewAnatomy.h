#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <string>

#include "tools/phantom/CbctPhantom.h"

namespace velk::test {

// One MPR view of the phantom as the screen should show it: the plane through the volume's
// centre, its right and up directions in patient millimetres, and the extent of the volume
// along them.
struct ExpectedView {
    std::string name;
    std::array<double, 3> centre;
    std::array<double, 3> right;
    std::array<double, 3> up;
    double widthMm;
    double heightMm;
};

// The inside of a view's frame: the rectangle drawn in the view's colour (2 pixels wide), found
// as a long top row and left column of that colour, with the right column and bottom row mostly
// of it; the guide lines that leave the view cross the frame in short gaps. The guide lines
// that show a plane in the other views are runs of its colour too, but no column of it ends
// them. Empty when no such frame is on the screen.
QRect FindViewFrame(const QImage& screenshot, const QColor& frameColour);

// The frame colours of the axial, coronal and sagittal views.
std::array<QColor, 3> MprFrameColours();

// The three standard planes of the phantom volume (axial, coronal, sagittal).
std::array<ExpectedView, 3> StandardViews(const phantom::CbctSpec& spec);

struct ViewMatch {
    QRect picture;  // where the volume's slice was found on the screen
    double pixelsPerMm = 0;
    double agreement = 0;  // share of its pixels that show their tissue's brightness class
    int bright = 0;        // pixels of enamel, dentin or cortical bone that show bright
    int brightExpected = 0;
};

// Finds the slice picture inside the view's region of the screenshot (its grey pixels) and
// compares each of its pixels with the phantom's
// tissue at that point, by class, whatever the soft-tissue level window: air (the sinuses and the
// airway too) dark, soft tissue (pulp and canal too) mid grey, enamel, dentin, cortical bone and
// the implant bright. Trabecular bone,
// which a narrow window shows bright and a wide one grey, is not judged.
ViewMatch MatchView(const QImage& screenshot, const QRect& viewRegion, const ExpectedView& view);

}  // namespace velk::test
