#pragma once

#include "imaging/core/Vec3.h"

#include <array>
#include <optional>
#include <vector>

class DcmItem;

namespace velk::img {

// Where one frame lies in the patient and how its stored values become output values.
struct DicomFramePlacement {
    std::optional<Vec3> position;
    // Row direction then column direction, each a unit vector.
    std::optional<std::array<Vec3, 2>> orientation;
    // Row spacing (between rows) then column spacing, as stored.
    std::optional<std::array<double, 2>> pixelSpacing;
    std::optional<double> spacingBetweenSlices;
    double rescaleSlope = 1.0;
    double rescaleIntercept = 0.0;

    bool isPlaced() const { return position && orientation; }
};

// The placements of an image of frames frames. A multi-frame image with functional groups
// (enhanced CT and the like) gets one per frame, each value taken from the frame's per-frame
// groups, else the shared groups, else the dataset itself; any other image gets a single one
// that holds for all its frames. Per-frame groups with fewer items than frames place no frame
// singly: the first item and the shared groups then hold for all of them.
std::vector<DicomFramePlacement> ReadFramePlacements(DcmItem& dataset, int frames);

}  // namespace velk::img
