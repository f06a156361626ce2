#pragma once

#include "BenchWorld.h"

namespace velk::bench {

// The 3D panel's frame time on a 512 x 512 x 400 phantom CBCT from the volume cache in a
// 700 x 700 view, with the workstation's transfer function: while a left drag turns the
// camera and at rest, each beside VTK's CPU ray cast drawing the same volume, transfer
// function and camera off screen in the same run; and the GUI thread's longest stall while
// the camera turns.
void RunVolumeFrameBench(BenchWorld& world);

}  // namespace velk::bench
