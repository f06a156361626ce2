/*
 * Turns a direction into the code of its dominant patient axis, and that code into the letter
 * shown at a view's edge.
 */
#include "viewer/overlay/OrientationCode.h"

#include "viewer/mpr/PlaneVectorGeometry.h"

#include <cmath>

namespace velk {

int DominantAxisCode(const img::Vec3& v) {
    const img::Vec3 n = NormalizeVec3(v);
    // Without this check a vector with no direction would pass the comparisons below as a tie and
    // come out as +x.
    if (img::norm(n) <= 1e-8) {
        return 0;
    }
    const double x = std::abs(n.x);
    const double y = std::abs(n.y);
    const double z = std::abs(n.z);
    if (x >= y && x >= z) {
        return n.x < 0.0 ? 2 : 1;
    }
    if (y >= z) {
        return n.y >= 0.0 ? 4 : 3;
    }
    return n.z < 0.0 ? 6 : 5;
}

QString OrientationLetter(int code) {
    static const char* const kLetters[] = {"L", "R", "A", "P", "S", "I"};
    return code >= 1 && code <= 6 ? QString::fromLatin1(kLetters[code - 1]) : QString();
}

}  // namespace velk
