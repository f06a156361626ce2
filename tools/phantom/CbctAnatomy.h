#pragma once

#include <array>
#include <string>
#include <vector>

namespace velk::phantom {

// Sinus and Airway are air by value; Implant is the titanium of the implant and its metal crown.
enum class Tissue {
    Air,
    SoftTissue,
    TrabecularBone,
    CorticalBone,
    Dentin,
    Enamel,
    Pulp,
    Canal,
    Implant,
    Sinus,
    Airway
};

// The Hounsfield value the phantom gives each tissue.
int Hounsfield(Tissue tissue);

// The tissue at a point in patient millimetres (LPS). The head sits a little to the patient's
// right of the origin and the occlusal plane a little below it, so that the planes through the
// origin cross teeth: a maxillary and a mandibular arch of twelve teeth each, the upper left
// first molar replaced by an implant and the upper right first molar missing, the mandibular
// canal in the posterior mandible, the maxillary sinuses above the upper molars, the airway
// behind the arches, soft tissue around them and air outside the head.
Tissue TissueAt(const std::array<double, 3>& point);

struct Landmark {
    std::string name;
    std::array<double, 3> point;
    Tissue tissue;
};

// Points at least a third of a millimetre inside one tissue, for checking written volumes.
std::vector<Landmark> CbctLandmarks();

}  // namespace velk::phantom
