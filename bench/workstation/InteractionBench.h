#pragma once

#include "BenchWorld.h"

namespace velk {
class MainWindow;
}

namespace velk::bench {

// On the study open in the window, at 1600 x 1000, each beside VTK drawing the same three
// slices in the same run: one crosshair move (a drag of the crossing point) until the three
// MPR views and their overlays are repainted, one coupled rotation step (a drag of a rotation
// handle) until the two oblique views are, and the reslices an overlay-only change (a hover
// that highlights a handle) costs, which must be none.
void RunInteractionBench(BenchWorld& world, MainWindow& window);

}  // namespace velk::bench
