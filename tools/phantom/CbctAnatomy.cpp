/*
 * Classifies a point in patient millimetres as a tissue by closed-form geometry, with no stored
 * voxels. TissueAt folds z onto the lower jaw, JawAt converts x and y to arch coordinates and
 * tries a tooth before bone, and a point neither claims becomes soft tissue or air by the head
 * ellipse. The landmarks mix values derived from these constants with fixed offsets, so a change
 * to the geometry means checking them again.
 */
#include "tools/phantom/CbctAnatomy.h"

#include <algorithm>
#include <cmath>

namespace velk::phantom {

namespace {

// The dental arch is half an ellipse opening backwards (+y); angle 0 is the midline in front.
constexpr double kArchCentreY = 8.0;
constexpr double kArchHalfWidth = 24.0;
constexpr double kArchHalfDepth = 22.0;
// Scales the unitless ellipse offset to millimetres with one factor, (24 + 22) / 2 = 23, so
// distances are slightly long at the front and slightly short at the sides.
constexpr double kArchMeanRadius = (kArchHalfWidth + kArchHalfDepth) / 2.0;
constexpr double kArchEnd = 1.75;  // radians either side of the midline
constexpr double kBoneHalfThickness = 5.5;
constexpr double kCortex = 1.5;
constexpr double kBoneTop = -9.0;  // mandibular crest; the maxilla mirrors the mandible in z
constexpr double kBoneBottom = -29.0;
constexpr int kTeethPerArch = 12;
constexpr double kFirstToothAngle = -1.55;
constexpr double kToothStep = 3.1 / kTeethPerArch;
constexpr double kCrownRadius = 2.5;
constexpr double kApexRadius = 1.0;
constexpr double kEnamel = 1.0;
constexpr double kCuspTop = -1.0;
constexpr double kApex = -21.0;
constexpr double kPulpRadius = 0.8;
constexpr double kPulpTop = -4.0;
constexpr double kPulpBottom = -19.0;
constexpr double kCanalZ = -23.0;
constexpr double kCanalRadius = 1.3;
constexpr double kCanalFrom = 0.6;  // radians: the canal runs in the posterior mandible only
constexpr double kHeadHalfWidth = 34.0;
constexpr double kHeadHalfDepth = 33.0;
constexpr double kHeadCentreY = 4.0;

struct ArchCoordinates {
    double angle;     // along the arch
    double distance;  // across it, millimetres, outwards positive
};

// The angle is the ellipse parameter, so ArchPoint inverts it at distance 0. Negating w puts zero
// in front: (0, -14) gives w = -1, angle 0 and distance 0.
ArchCoordinates ToArch(double x, double y) {
    const double u = x / kArchHalfWidth;
    const double w = (y - kArchCentreY) / kArchHalfDepth;
    return {std::atan2(u, -w), (std::hypot(u, w) - 1.0) * kArchMeanRadius};
}

std::array<double, 2> ArchPoint(double angle) {
    return {kArchHalfWidth * std::sin(angle), kArchCentreY - kArchHalfDepth * std::cos(angle)};
}

double ToothAngle(int index) {
    return kFirstToothAngle + (index + 0.5) * kToothStep;
}

// The lower tooth nearest in angle; false where the point lies in none.
bool ToothAt(double x, double y, double z, double angle, Tissue& tissue) {
    if (z > kCuspTop || z < kApex) return false;
    // Angle 0.1 gives 1.65 / 0.258 = 6.4, so tooth 6. Angles beyond the row clamp to an end tooth,
    // and the radius test below then decides.
    const int index =
        std::clamp(static_cast<int>(std::floor((angle - kFirstToothAngle) / kToothStep)), 0,
                   kTeethPerArch - 1);
    const auto axis = ArchPoint(ToothAngle(index));
    const double rho = std::hypot(x - axis[0], y - axis[1]);
    const bool crown = z >= kBoneTop;
    // The root tapers linearly from 2.5 mm at z = -9 to 1 mm at z = -21; halfway, at z = -15, it
    // is 1.75 mm.
    const double radius =
        crown ? kCrownRadius
              : kCrownRadius - (kBoneTop - z) / (kBoneTop - kApex) * (kCrownRadius - kApexRadius);
    if (rho > radius) return false;
    // Enamel covers the crown's outer 1 mm and everything above z = -2.2; the root has none and is
    // dentin up to its surface.
    if (crown && (rho > radius - kEnamel || z > kCuspTop - 1.2)) {
        tissue = Tissue::Enamel;
    } else if (rho < kPulpRadius && z <= kPulpTop && z >= kPulpBottom) {
        tissue = Tissue::Pulp;
    } else {
        tissue = Tissue::Dentin;
    }
    return true;
}

// Tissue of the mandible and its teeth; the maxilla is its mirror image in z.
bool JawAt(double x, double y, double z, Tissue& tissue) {
    const ArchCoordinates arch = ToArch(x, y);
    if (std::abs(arch.angle) > kArchEnd) return false;
    // Teeth go first because their roots reach z = -21, inside the bone's range of -9 to -29, and
    // bone would otherwise claim them.
    if (ToothAt(x, y, z, arch.angle, tissue)) return true;
    const double across = std::abs(arch.distance);
    if (across > kBoneHalfThickness || z > kBoneTop || z < kBoneBottom) return false;
    // The tube's top, at -23 + 1.3 = -21.7, stays below the root tips at -21.
    if (std::abs(arch.angle) >= kCanalFrom &&
        std::hypot(arch.distance, z - kCanalZ) < kCanalRadius) {
        tissue = Tissue::Canal;
    } else if (kBoneHalfThickness - across < kCortex || kBoneTop - z < kCortex ||
               z - kBoneBottom < kCortex) {
        // The shell is 1.5 mm deep on each face: more than 4 mm across from the arch line, above z
        // = -10.5 or below z = -27.5.
        tissue = Tissue::CorticalBone;
    } else {
        tissue = Tissue::TrabecularBone;
    }
    return true;
}

}  // namespace

int Hounsfield(Tissue tissue) {
    switch (tissue) {
        case Tissue::Air:
            return -1000;
        case Tissue::SoftTissue:
            return 40;
        case Tissue::TrabecularBone:
            return 300;
        case Tissue::CorticalBone:
            return 1200;
        case Tissue::Dentin:
            return 1600;
        case Tissue::Enamel:
            return 2500;
        case Tissue::Pulp:
            return 40;
        case Tissue::Canal:
            return 30;
    }
    return 0;
}

Tissue TissueAt(const std::array<double, 3>& p) {
    const auto [x, y, z] = p;
    Tissue tissue = Tissue::Air;
    // A point at z = 6 is looked up at z = -6. Within 1 mm of the occlusal plane neither jaw
    // matches, which leaves a soft tissue gap between the crowns.
    if (JawAt(x, y, -std::abs(z), tissue)) return tissue;
    const double hx = x / kHeadHalfWidth;
    const double hy = (y - kHeadCentreY) / kHeadHalfDepth;
    return hx * hx + hy * hy <= 1.0 ? Tissue::SoftTissue : Tissue::Air;
}

std::vector<Landmark> CbctLandmarks() {
    // Index 5 has its centre at -1.55 + 5.5 * 0.258 = -0.13 radians, just beside the midline.
    const double incisor = ToothAngle(kTeethPerArch / 2 - 1);
    const auto tooth = ArchPoint(incisor);
    const auto front = ArchPoint(0.0);
    const auto molarRegion = ArchPoint(1.2);
    // The 1.15 mm dentin offset is midway between the pulp's edge at 0.8 and the enamel's inner
    // edge at 1.5, leaving 0.35 mm on either side.
    return {
        {"air outside the head", {-36.0, -36.0, 0.0}, Tissue::Air},
        {"soft tissue behind the arches", {0.0, 28.0, 0.0}, Tissue::SoftTissue},
        {"enamel of a lower incisor", {tooth[0], tooth[1], kCuspTop - 0.6}, Tissue::Enamel},
        {"enamel of an upper incisor", {tooth[0], tooth[1], -(kCuspTop - 0.6)}, Tissue::Enamel},
        {"dentin of a lower incisor", {tooth[0] + 1.15, tooth[1], -6.0}, Tissue::Dentin},
        {"pulp of a lower incisor", {tooth[0], tooth[1], -10.0}, Tissue::Pulp},
        {"mandibular cortex", {front[0], front[1], kBoneBottom + 0.7}, Tissue::CorticalBone},
        {"mandibular trabecular bone", {front[0], front[1], -24.0}, Tissue::TrabecularBone},
        {"maxillary trabecular bone", {front[0], front[1], 24.0}, Tissue::TrabecularBone},
        {"mandibular canal", {molarRegion[0], molarRegion[1], kCanalZ}, Tissue::Canal},
    };
}

}  // namespace velk::phantom
