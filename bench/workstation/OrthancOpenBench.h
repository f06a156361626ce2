#pragma once

#include "BenchWorld.h"

namespace velk::bench {

// Uploads a 512 x 512 x 400 phantom CBCT series to Orthanc (no volume cache) and opens it in
// the real main window through the gateway, then once more from the archive that open left.
// Prints, beside the stream of the same series through the same gateway plus DicomSeriesReader
// on the streamed files (and DicomSeriesReader on the archived files for the reopen), measured
// in the same run: the time to the first painted MPR frame, the GUI thread's longest stall
// during the open and the open's peak resident memory over the idle window. With
// QT_XCB_GL_INTEGRATION=none the window has no 3D view, which shows the 3D panel's share.
void RunOrthancOpenBench(BenchWorld& world);

}  // namespace velk::bench
