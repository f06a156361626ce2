#pragma once

#include "core/LogFields.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"

#include <string>

namespace velk {

// "coronal=A sagittal=B": the angles in [0, 180) degrees, two decimals ("none" for a guide
// without a direction), of the coronal and sagittal guides in the axial view of the stored
// basis; "<no basis>" without a valid basis.
std::string MprRotationBasisText(const MprState& state);

// The fields of the log line of one rotation step of source's guides by angle radians:
// the stored and the live axes of each plane, and how far they lie apart.
LogFields MprRotationTraceFields(const MprState& state, MprPlane source, double angle);

// Whether VELK_MPR_TRACE holds an integer other than 0, read now.
bool ReadMprTraceSwitch();

// Logs the rotation step when the switch is on; the switch is read at the first call in the
// process, so that a trace that is off costs one test.
void TraceMprRotation(const MprState& state, MprPlane source, double angle);

}  // namespace velk
