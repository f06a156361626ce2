#pragma once

#include "BenchWorld.h"

namespace velk::bench {

// Opens a 512 x 512 x 400 phantom CBCT from the volume cache in the real main window and
// prints, beside VolumeCacheReader::Load of the same cache in the same run, the time to the
// first painted MPR frame, the GUI thread's longest stall during the open and the open's peak
// resident memory over the idle window.
void RunCacheOpenBench(BenchWorld& world);

}  // namespace velk::bench
