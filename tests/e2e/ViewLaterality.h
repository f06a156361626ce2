#pragma once

#include <QImage>
#include <QRect>

namespace velk::test {

// Which of a view's sides shows the patient's left, read off a screenshot two ways: by the
// orientation letters at the view's left and right edges, and by the phantom's implant in the
// patient's upper left molar region, the only metal in it.
enum class ScreenSide { Left, Right, Unknown };

// The edge of the view's frame whose letter reads "L" while the other edge's reads "R";
// Unknown when the letters are not those two.
ScreenSide SideOfLetterL(const QImage& screenshot, const QRect& frame);

struct MetalPixels {
    int left = 0;   // left of the picture's centre, where the crosshair is
    int right = 0;  // and right of it
};

// The white pixels of the slice picture, which only metal makes under a window that shows enamel
// grey (the full-range preset), on each side of its centre.
MetalPixels MetalPixelsOf(const QImage& screenshot, const QRect& picture);

}  // namespace velk::test
