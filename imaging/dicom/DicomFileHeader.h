#pragma once

#include "imaging/core/Image.h"
#include "imaging/dicom/DicomFramePlacement.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class DcmDataset;

namespace velk::img {

// What the series reader needs of one file before it touches the pixels.
struct DicomFileHeader {
    std::string path;
    std::string seriesInstanceUid;
    DicomPixelLayout layout;
    int numberOfFrames = 1;
    // One per frame, or a single one for every frame (ReadFramePlacements).
    std::vector<DicomFramePlacement> placements = std::vector<DicomFramePlacement>(1);
    long instanceNumber = 0;
    std::optional<VoiWindow> voiWindow;
    // The length of uncompressed pixel data as the file states it; nothing when encapsulated.
    std::optional<std::size_t> nativePixelBytes;

    const DicomFramePlacement& placementOf(int frame) const {
        return placements.size() == 1 ? placements.front()
                                      : placements[static_cast<std::size_t>(frame)];
    }
    // Every frame has a position and orientation of its own, so its frames are stacked one by
    // one, as the files of a classic series are.
    bool placesEachFrame() const;
};

// Reads the header of a dataset that DCMTK has parsed; throws DicomReadError naming path when
// it holds no image we can decode.
DicomFileHeader ReadDicomFileHeader(const std::string& path, DcmDataset& dataset);

// Parses the file (pixel data left on disk) and reads its header.
DicomFileHeader ReadDicomFileHeader(const std::string& path);

}  // namespace velk::img
