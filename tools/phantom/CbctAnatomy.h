#pragma once

#include <array>
#include <string>
#include <vector>

namespace velk::phantom {

enum class Tissue { Air, SoftTissue, TrabecularBone, CorticalBone, Dentin, Enamel, Pulp, Canal };

// The Hounsfield value the phantom gives each tissue.
int Hounsfield(Tissue tissue);

// The tissue at a point in patient millimetres (LPS), the head centred on the origin: a maxillary
// arch above the occlusal plane z = 0 and a mandibular arch below it, twelve teeth in each, the
// mandibular canal in the posterior mandible, soft tissue around them and air outside the head.
Tissue TissueAt(const std::array<double, 3>& point);

struct Landmark {
    std::string name;
    std::array<double, 3> point;
    Tissue tissue;
};

// Points at least a third of a millimetre inside one tissue, for checking written volumes.
std::vector<Landmark> CbctLandmarks();

}  // namespace velk::phantom
