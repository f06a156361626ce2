#pragma once

namespace velk::img {

class Image;

// A grey-value window (lower and upper bound) inside a range of values.
class LevelWindow {
public:
    // Level 127.5, window 255 over the range [0, 255].
    LevelWindow() = default;
    LevelWindow(double level, double window);

    // The source's VOI window when it has one, else its full scalar range; the range covers
    // both.
    static LevelWindow forImage(const Image& image);

    double level() const { return (lower_ + upper_) / 2.0; }
    double window() const { return upper_ - lower_; }
    double lowerWindowBound() const { return lower_; }
    double upperWindowBound() const { return upper_; }
    double rangeMin() const { return rangeMin_; }
    double rangeMax() const { return rangeMax_; }

    // The window [level - window/2, level + window/2]; with expandRange the range grows to
    // hold it, otherwise the bounds are clamped into the range.
    void setLevelWindow(double level, double window, bool expandRange = true);
    void setWindowBounds(double lower, double upper, bool expandRange = true);
    // A new range; the bounds are clamped into it.
    void setRange(double min, double max);

    // Where a value falls in the window: 0 at or below the lower bound, 1 at or above the upper.
    double normalised(double value) const;

    bool operator==(const LevelWindow&) const = default;

private:
    double lower_ = 0.0;
    double upper_ = 255.0;
    double rangeMin_ = 0.0;
    double rangeMax_ = 255.0;
};

}  // namespace velk::img
