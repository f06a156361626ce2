/*
 * Holds a window's two bounds inside a value range and maps a value to its place between them.
 * Changes to the level, the window or the range pass through setWindowBounds, which puts the
 * bounds in order, then grows the range or clamps to it.
 */
#include "imaging/core/LevelWindow.h"

#include "imaging/core/Image.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velk::img {

LevelWindow::LevelWindow(double level, double window) {
    setLevelWindow(level, window, true);
}

LevelWindow LevelWindow::forImage(const Image& image) {
    const auto [low, high] = image.scalarRange();
    LevelWindow result;
    result.rangeMin_ = low;
    result.rangeMax_ = high;
    if (image.voiWindow() && image.voiWindow()->width > 0.0) {
        result.setLevelWindow(image.voiWindow()->centre, image.voiWindow()->width, true);
    } else {
        result.lower_ = low;
        result.upper_ = high;
    }
    return result;
}

void LevelWindow::setLevelWindow(double level, double window, bool expandRange) {
    const double half = std::abs(window) / 2.0;
    setWindowBounds(level - half, level + half, expandRange);
}

void LevelWindow::setWindowBounds(double lower, double upper, bool expandRange) {
    if (lower > upper) {
        std::swap(lower, upper);
    }
    // The range must grow before the clamp below: level 40 and window 400 give -160 and 240, the
    // default range becomes [-160, 255], and both bounds survive. Growing never shrinks the range.
    if (expandRange) {
        rangeMin_ = std::min(rangeMin_, lower);
        rangeMax_ = std::max(rangeMax_, upper);
    }
    lower_ = std::clamp(lower, rangeMin_, rangeMax_);
    upper_ = std::clamp(upper, rangeMin_, rangeMax_);
}

void LevelWindow::setRange(double min, double max) {
    if (min > max) {
        std::swap(min, max);
    }
    rangeMin_ = min;
    rangeMax_ = max;
    // A window wholly outside the new range collapses onto its nearer end: [0, 255] in [300, 400]
    // becomes [300, 300].
    setWindowBounds(lower_, upper_, false);
}

double LevelWindow::normalised(double value) const {
    // With equal bounds, one of these two tests catches every number, so the division below never
    // sees a zero width.
    if (value <= lower_) {
        return 0.0;
    }
    if (value >= upper_) {
        return 1.0;
    }
    return (value - lower_) / (upper_ - lower_);
}

}  // namespace velk::img
