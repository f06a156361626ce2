#pragma once

#include "imaging/core/PixelType.h"
#include "imaging/dicom/DicomFileHeader.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <cstdint>
#include <vector>

namespace velk::img {

// The voxel type of a block: unsigned raw data without rescale keeps uint8/uint16, an integral
// rescale whose whole range fits int16 gives int16, anything else float32.
PixelType DicomOutputType(const std::vector<const DicomFileHeader*>& headers);

// Writes one frame as rescaled luminance: MONOCHROME1 is inverted to MONOCHROME2, RGB reduced
// to 0.299 R + 0.587 G + 0.114 B, YBR_FULL and YBR_FULL_422 give their Y. dst holds
// rows x columns voxels of type.
void ConvertDicomFrame(PixelType type, const DicomPixelLayout& layout, const std::uint8_t* src,
                       double slope, double intercept, void* dst);

}  // namespace velk::img
