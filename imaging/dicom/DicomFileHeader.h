#pragma once

#include "imaging/core/Image.h"
#include "imaging/core/Vec3.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

class DcmDataset;

namespace velk::img {

// What the series reader needs of one file before it touches the pixels.
struct DicomFileHeader {
    std::string path;
    std::string seriesInstanceUid;
    DicomPixelLayout layout;
    int numberOfFrames = 1;
    std::optional<Vec3> position;
    // Row direction then column direction, each a unit vector.
    std::optional<std::array<Vec3, 2>> orientation;
    // Row spacing (between rows) then column spacing, as stored.
    std::optional<std::array<double, 2>> pixelSpacing;
    std::optional<double> spacingBetweenSlices;
    long instanceNumber = 0;
    double rescaleSlope = 1.0;
    double rescaleIntercept = 0.0;
    std::optional<VoiWindow> voiWindow;
    // The length of uncompressed pixel data as the file states it; nothing when encapsulated.
    std::optional<std::size_t> nativePixelBytes;
};

// Reads the header of a dataset that DCMTK has parsed; throws DicomReadError naming path when
// it holds no image we can decode.
DicomFileHeader ReadDicomFileHeader(const std::string& path, DcmDataset& dataset);

// Parses the file (pixel data left on disk) and reads its header.
DicomFileHeader ReadDicomFileHeader(const std::string& path);

}  // namespace velk::img
