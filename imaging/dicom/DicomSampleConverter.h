#pragma once

#include "imaging/core/PixelType.h"
#include "imaging/dicom/DicomFramePlacement.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <cstdint>
#include <vector>

namespace velk::img {

// How one slice of a block is stored and rescaled.
struct DicomSliceFormat {
    const DicomPixelLayout* layout = nullptr;
    const DicomFramePlacement* placement = nullptr;
};

// The voxel type of a block: unsigned raw data without rescale keeps uint8/uint16, an integral
// rescale gives int16 unless a value present does not fit it (ConvertDicomFrame says so, and
// the block is then float32), anything else float32.
PixelType DicomOutputType(const std::vector<DicomSliceFormat>& slices);

// Writes one frame as rescaled luminance: MONOCHROME1 is inverted to MONOCHROME2, RGB reduced
// to 0.299 R + 0.587 G + 0.114 B, YBR_FULL and YBR_FULL_422 give their Y. dst holds
// rows x columns voxels of type. False when a value had to be clamped to fit the type.
bool ConvertDicomFrame(PixelType type, const DicomPixelLayout& layout, const std::uint8_t* src,
                       double slope, double intercept, void* dst);

}  // namespace velk::img
