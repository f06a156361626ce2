#pragma once

#include "imaging/core/Vec3.h"

#include <QString>

namespace velk {

// The patient direction a view axis points along most, in world (patient) coordinates: 0 for
// none, 1 +x, 2 -x, 3 -y, 4 +y, 5 +z, 6 -z. Ties go to x over y over z; a zero component
// counts as positive.
int DominantAxisCode(const img::Vec3& v);

// "L", "R", "A", "P", "S" or "I" for the codes 1 to 6; empty for any other.
QString OrientationLetter(int code);

}  // namespace velk
