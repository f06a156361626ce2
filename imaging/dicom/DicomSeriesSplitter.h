#pragma once

#include "imaging/dicom/DicomFileHeader.h"
#include "imaging/dicom/DicomImageBlock.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace velk::img {

// One frame of one of the scanned files.
struct DicomSliceRef {
    std::size_t file = 0;
    int frame = 0;
    bool operator==(const DicomSliceRef&) const = default;
};

// A block before loading: its frames in slice order.
struct DicomBlockPlan {
    std::vector<DicomSliceRef> slices;
    std::optional<DicomSplitReason> splitReason;
    // Mean distance between consecutive slice positions, when there are two or more.
    std::optional<double> meanGap;
};

// Groups slices by series, size, samples, bits, pixel representation, orientation (1e-3) and
// pixel spacing; sorts each group along the slice normal, then by instance number, path and
// frame; splits on duplicates, irregular gaps and gaps of k spacings (the block before a gap is
// marked with k - 1 missing slices, the block before a duplicate with DuplicatePosition). A slice
// is a single-frame file, or a frame of a multi-frame file that places each frame
// (DicomFileHeader::placesEachFrame). Files without a position and other multi-frame files stand
// alone, one block each with their frames in file order.
std::vector<DicomBlockPlan> SplitDicomSeries(const std::vector<DicomFileHeader>& headers);

}  // namespace velk::img
