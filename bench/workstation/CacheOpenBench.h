#pragma once

#include <memory>

#include "BenchWorld.h"

namespace velk {
class MainWindow;
}

namespace velk::bench {

// Opens a 512 x 512 x 400 phantom CBCT from the volume cache in the real main window and
// prints, beside VolumeCacheReader::Load of the same cache in the same run, the time to the
// first painted MPR frame, the GUI thread's longest stall during the open and the open's peak
// resident memory over the idle window. Returns the window with the study open, for the
// figures that work on it.
std::unique_ptr<velk::MainWindow> RunCacheOpenBench(BenchWorld& world);

}  // namespace velk::bench
