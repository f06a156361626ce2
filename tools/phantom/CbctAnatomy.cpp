#include "tools/phantom/CbctAnatomy.h"

#include <algorithm>
#include <cmath>

namespace velk::phantom {

namespace {

// Where the head sits: its midline on the patient's right of the origin and its occlusal plane
// below it, as a patient is never quite centred, so that the planes through the origin, where a
// study opens, cut a central incisor and the upper crowns instead of the gap between the arches.
constexpr double kMidlineX = -3.0;
constexpr double kOcclusalZ = -4.5;

// Below, x is from the midline and z from the occlusal plane.
// The dental arch is half an ellipse opening backwards (+y); angle 0 is the midline in front.
constexpr double kArchCentreY = 8.0;
constexpr double kArchHalfWidth = 24.0;
constexpr double kArchHalfDepth = 22.0;
constexpr double kArchMeanRadius = (kArchHalfWidth + kArchHalfDepth) / 2.0;
constexpr double kArchEnd = 1.75;  // radians either side of the midline
constexpr double kBoneHalfThickness = 5.5;
constexpr double kCortex = 1.5;
constexpr double kBoneTop = -8.0;  // mandibular crest; the maxilla mirrors the mandible in z
constexpr double kBoneBottom = -24.0;
constexpr int kTeethPerArch = 12;
constexpr double kFirstToothAngle = -1.55;
constexpr double kToothStep = 3.1 / kTeethPerArch;
constexpr double kCrownRadius = 2.5;
constexpr double kApexRadius = 1.0;
constexpr double kEnamel = 1.0;
constexpr double kCuspTop = -1.0;
constexpr double kApex = -18.0;
constexpr double kPulpRadius = 0.8;
constexpr double kPulpTop = -3.5;
constexpr double kPulpBottom = -16.0;
constexpr double kCanalZ = -20.0;
constexpr double kCanalRadius = 1.3;
constexpr double kCanalFrom = 0.6;  // radians: the canal runs in the posterior mandible only
// Teeth count from the patient's right (negative angles): the sides differ in the upper first
// molars, the left one an implant under a metal crown, the right one missing.
constexpr int kImplantTooth = kTeethPerArch - 2;
constexpr int kMissingTooth = 1;
constexpr double kFixtureRadius = 2.0;
constexpr double kFixtureEnd = kBoneTop - 10.0;
// The maxillary sinuses, ellipsoids of air in a thin bony wall, their floors over the upper
// molars' apices.
constexpr double kSinusX = 18.0;  // either side of the midline
constexpr std::array<double, 3> kSinusRadii{9.0, 12.0, 14.0};
constexpr double kSinusFloor = 19.5;
constexpr double kSinusWall = 1.0;
// The airway, an elliptic tube on the midline behind the tongue, through the whole height.
constexpr double kAirwayY = 26.0;
constexpr double kAirwayHalfWidth = 7.0;
constexpr double kAirwayHalfDepth = 4.5;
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

bool InEllipse(double x, double y, double halfWidth, double halfDepth) {
    const double u = x / halfWidth;
    const double w = y / halfDepth;
    return u * u + w * w <= 1.0;
}

// A lower tooth, rho from its axis; the upper teeth mirror the lower ones.
bool ToothAt(double rho, double z, Tissue& tissue) {
    if (z > kCuspTop || z < kApex) return false;
    const bool crown = z >= kBoneTop;
    const double radius =
        crown ? kCrownRadius
              : kCrownRadius - (kBoneTop - z) / (kBoneTop - kApex) * (kCrownRadius - kApexRadius);
    if (rho > radius) return false;
    if (crown && (rho > radius - kEnamel || z > kCuspTop - 1.2)) {
        tissue = Tissue::Enamel;
    } else if (rho < kPulpRadius && z <= kPulpTop && z >= kPulpBottom) {
        tissue = Tissue::Pulp;
    } else {
        tissue = Tissue::Dentin;
    }
    return true;
}

// The implant's crown takes a tooth crown's place, its fixture a root's, deeper and straight.
bool ImplantAt(double rho, double z, Tissue& tissue) {
    const bool crown = z <= kCuspTop && z >= kBoneTop && rho <= kCrownRadius;
    const bool fixture = z < kBoneTop && z >= kFixtureEnd && rho <= kFixtureRadius;
    if (crown || fixture) tissue = Tissue::Implant;
    return crown || fixture;
}

// The tooth (or implant) nearest in angle, where the point lies in it.
bool TeethAt(double x, double y, double z, Tissue& tissue) {
    const ArchCoordinates arch = ToArch(x, y);
    if (std::abs(arch.angle) > kArchEnd) return false;
    const int index =
        std::clamp(static_cast<int>(std::floor((arch.angle - kFirstToothAngle) / kToothStep)), 0,
                   kTeethPerArch - 1);
    const auto axis = ArchPoint(ToothAngle(index));
    const double rho = std::hypot(x - axis[0], y - axis[1]);
    const bool upper = z > 0.0;
    if (upper && index == kMissingTooth) return false;
    if (upper && index == kImplantTooth) return ImplantAt(rho, -z, tissue);
    return ToothAt(rho, -std::abs(z), tissue);
}

bool SinusAt(double x, double y, double z, Tissue& tissue) {
    for (const double side : {-1.0, 1.0}) {
        const std::array<double, 3> d{x - side * kSinusX, y, z - kSinusFloor - kSinusRadii[2]};
        const auto inside = [&](double grow) {
            double sum = 0.0;
            for (int c = 0; c < 3; ++c) sum += std::pow(d[c] / (kSinusRadii[c] + grow), 2);
            return sum <= 1.0;
        };
        if (inside(0.0)) {
            tissue = Tissue::Sinus;
            return true;
        }
        if (inside(kSinusWall)) {
            tissue = Tissue::CorticalBone;
            return true;
        }
    }
    return false;
}

// The alveolar bone of both arches, the maxilla mirroring the mandible, and the mandibular canal.
bool BoneAt(double x, double y, double z, Tissue& tissue) {
    const ArchCoordinates arch = ToArch(x, y);
    const double down = -std::abs(z);
    const double across = std::abs(arch.distance);
    if (std::abs(arch.angle) > kArchEnd || across > kBoneHalfThickness || down > kBoneTop ||
        down < kBoneBottom)
        return false;
    if (z < 0.0 && std::abs(arch.angle) >= kCanalFrom &&
        std::hypot(arch.distance, z - kCanalZ) < kCanalRadius) {
        tissue = Tissue::Canal;
    } else if (kBoneHalfThickness - across < kCortex || kBoneTop - down < kCortex ||
               down - kBoneBottom < kCortex) {
        tissue = Tissue::CorticalBone;
    } else {
        tissue = Tissue::TrabecularBone;
    }
    return true;
}

// A point given from the midline and the occlusal plane, in patient millimetres.
std::array<double, 3> Patient(const std::array<double, 2>& xy, double z) {
    return {xy[0] + kMidlineX, xy[1], z + kOcclusalZ};
}

}  // namespace

int Hounsfield(Tissue tissue) {
    switch (tissue) {
        case Tissue::Air:
        case Tissue::Sinus:
        case Tissue::Airway:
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
        case Tissue::Implant:
            return 3000;
    }
    return 0;
}

Tissue TissueAt(const std::array<double, 3>& p) {
    const double x = p[0] - kMidlineX;
    const double y = p[1];
    const double z = p[2] - kOcclusalZ;
    Tissue tissue = Tissue::Air;
    if (TeethAt(x, y, z, tissue) || SinusAt(x, y, z, tissue) || BoneAt(x, y, z, tissue))
        return tissue;
    if (InEllipse(x, y - kAirwayY, kAirwayHalfWidth, kAirwayHalfDepth)) return Tissue::Airway;
    return InEllipse(x, y - kHeadCentreY, kHeadHalfWidth, kHeadHalfDepth) ? Tissue::SoftTissue
                                                                          : Tissue::Air;
}

std::vector<Landmark> CbctLandmarks() {
    const auto tooth = ArchPoint(ToothAngle(kTeethPerArch / 2 - 1));
    const auto front = ArchPoint(0.0);
    const auto molarRegion = ArchPoint(1.2);
    const auto implant = ArchPoint(ToothAngle(kImplantTooth));
    const auto missing = ArchPoint(ToothAngle(kMissingTooth));
    const double sinusZ = kSinusFloor + 5.0;
    return {
        {"air outside the head", {-36.0, -36.0, 0.0}, Tissue::Air},
        {"soft tissue behind the arches", Patient({0.0, 17.0}, 0.0), Tissue::SoftTissue},
        {"enamel of a lower incisor", Patient(tooth, kCuspTop - 0.6), Tissue::Enamel},
        {"enamel of an upper incisor", Patient(tooth, -(kCuspTop - 0.6)), Tissue::Enamel},
        {"dentin of a lower incisor", Patient({tooth[0] + 1.15, tooth[1]}, -6.0), Tissue::Dentin},
        {"pulp of a lower incisor", Patient(tooth, -10.0), Tissue::Pulp},
        {"mandibular cortex", Patient(front, kBoneBottom + 0.7), Tissue::CorticalBone},
        {"mandibular trabecular bone", Patient(front, -16.0), Tissue::TrabecularBone},
        {"maxillary trabecular bone", Patient(front, 16.0), Tissue::TrabecularBone},
        {"mandibular canal", Patient(molarRegion, kCanalZ), Tissue::Canal},
        {"crown of the upper left implant", Patient(implant, 4.5), Tissue::Implant},
        {"fixture of the upper left implant", Patient(implant, 13.0), Tissue::Implant},
        {"gap of the missing upper right molar", Patient(missing, 4.5), Tissue::SoftTissue},
        {"bone of the missing upper right molar", Patient(missing, 13.0), Tissue::TrabecularBone},
        {"left maxillary sinus", Patient({kSinusX, 0.0}, sinusZ), Tissue::Sinus},
        {"right maxillary sinus", Patient({-kSinusX, 0.0}, sinusZ), Tissue::Sinus},
        {"airway", Patient({0.0, kAirwayY}, 0.0), Tissue::Airway},
    };
}

}  // namespace velk::phantom
