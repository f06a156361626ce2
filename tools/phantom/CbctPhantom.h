#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/phantom/DicomFrame.h"

namespace velk::phantom {

// A dental cone-beam CT study: axial slices through the anatomy of CbctAnatomy.h.
struct CbctSpec {
    std::array<int, 3> dimensions{256, 256, 200};
    std::array<double, 3> spacing{0.3, 0.3, 0.3};  // x, y, between slices
    TransferSyntax syntax = TransferSyntax::ExplicitLittleEndian;
    bool unsignedStorage = false;     // 12-bit unsigned, stored = HU + 1024, intercept -1024
    std::optional<int> missingSlice;  // index of a slice left unwritten
    bool scout = false;               // a coronal localizer in the same series
    double obliqueDegrees = 0.0;      // the slices tilted about the patient's left-right axis
    bool secondSeries = false;        // a coarser second reconstruction in the same study
    std::string studyInstanceUID;     // generated when empty
    std::string seriesInstanceUID;    // generated when empty
    std::string patientName = "Phantom^Cbct";
    std::string patientId = "PHANTOM-CBCT";
    std::string studyDate = "20240105";
};

// Slice k's voxel (i, j) has its centre at origin + i*sx*row + j*sy*column + k*sz*normal.
struct CbctGeometry {
    std::array<double, 3> origin;
    std::array<double, 3> row;
    std::array<double, 3> column;
    std::array<double, 3> normal;
};

// The volume centred on the patient origin, tilted as the spec says.
CbctGeometry GeometryOf(const CbctSpec& spec);

// The centre of voxel (i, j, k) in patient millimetres.
std::array<double, 3> VoxelCentre(const CbctSpec& spec, const CbctGeometry& geometry, int i, int j,
                                  int k);

// Hounsfield values, x fastest, then y, then slice.
std::vector<std::int16_t> CbctVolume(const CbctSpec& spec);

}  // namespace velk::phantom
