/*
 * Opens something once in a running application and measures time to first frame, longest stall
 * and memory growth. The probes are all armed before the call.
 */
#include "WindowOpenMeasure.h"

#include <QElapsedTimer>

#include <stdexcept>

#include "EventLoopWait.h"
#include "FirstMprFrame.h"
#include "ProcessMemory.h"
#include "testsupport/GuiStallMeter.h"

namespace velk::bench {

OpenFigures MeasureWindowOpen(QApplication& application, const std::function<void()>& open) {
    const long idleRssKib = StatusKib("VmRSS:");
    ResetPeakRss();
    QElapsedTimer clock;
    FirstMprFrame frame(clock);
    application.installEventFilter(&frame);
    velk::test::GuiStallMeter stall;
    stall.start();
    clock.start();
    open();
    RunEventLoopUntil([&frame] { return frame.completedAtMs() >= 0; }, 60000);
    OpenFigures figures;
    figures.firstFrameMs = frame.completedAtMs();
    // The stall meter runs on past the frame, so a block just after the first paint still counts.
    WaitMs(300);
    stall.stop();
    application.removeEventFilter(&frame);
    if (figures.firstFrameMs < 0) throw std::runtime_error("no MPR frame within 60 s");
    figures.longestStallMs = stall.longestGapMs();
    // Sizes are in KiB: a peak of 307200 over an idle 102400 gives 200 MiB.
    figures.peakOverIdleMib = (StatusKib("VmHWM:") - idleRssKib) / 1024.0;
    return figures;
}

}  // namespace velk::bench
