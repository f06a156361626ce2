#pragma once

#include <QApplication>

#include <functional>

namespace velk::bench {

// What the reader feels of one open in the shown window.
struct OpenFigures {
    double firstFrameMs = -1;    // from the call to the first painted MPR frame
    double longestStallMs = 0;   // the GUI thread's longest stall until 300 ms after that frame
    double peakOverIdleMib = 0;  // the peak resident size over the size before the call
};

// Calls open and runs the event loop until the three MPR views have painted an image; throws
// when that takes more than 60 s.
OpenFigures MeasureWindowOpen(QApplication& application, const std::function<void()>& open);

}  // namespace velk::bench
