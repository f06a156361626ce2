#pragma once

#include "imaging/core/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::img {

// One frame of a block: a file and the frame inside it.
struct DicomFrame {
    std::string path;
    int frameIndex = 0;
    bool operator==(const DicomFrame&) const = default;
};

enum class DicomSplitReasonType { MissingSlices = 7, DuplicatePosition };

// Why a block ends where it does, when the stack it was cut from is not whole: slices are
// missing (details holds their number as decimal text), or the next slice repeats the last
// one's position (details empty).
struct DicomSplitReason {
    DicomSplitReasonType type = DicomSplitReasonType::MissingSlices;
    std::string details;
    bool operator==(const DicomSplitReason&) const = default;
};

// One image the series reader found: its frames in slice order, the split reason, and after
// loading, the image.
struct DicomImageBlock {
    std::vector<DicomFrame> frames;
    std::optional<DicomSplitReason> splitReason;
    ImagePtr image;
};

}  // namespace velk::img
