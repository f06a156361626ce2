#pragma once

#include "BenchWorld.h"

namespace velk {
class MainWindow;
}

namespace velk::bench {

// On the study open in the window, at 1600 x 1000: the thick-slab thickness of the active
// plane changed from 2 to 20 half-slices (maximum intensity) through the slab control, until
// the three MPR views and their overlays are repainted, beside the three Reslicer slab calls
// of the same planes, sizes and slabs in the same run, after the same rest as each change in
// the window. Leaves the slab off.
void RunSlabChangeBench(BenchWorld& world, MainWindow& window);

}  // namespace velk::bench
