#pragma once

#include "imaging/dicom/DicomFileHeader.h"
#include "imaging/dicom/DicomImageBlock.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace velk::img {

// A block before loading: the headers of its files in slice order.
struct DicomBlockPlan {
    std::vector<std::size_t> files;
    std::optional<DicomSplitReason> splitReason;
    // Mean distance between consecutive slice positions, when there are two or more.
    std::optional<double> meanGap;
};

// Groups files by series, size, samples, bits, pixel representation, orientation (1e-3) and
// pixel spacing; sorts each group along the slice normal, then by instance number and path;
// splits on duplicates, irregular gaps and gaps of k spacings (the block before a gap is marked
// with k - 1 missing slices). Files without a position and multi-frame files stand alone.
std::vector<DicomBlockPlan> SplitDicomSeries(const std::vector<DicomFileHeader>& headers);

}  // namespace velk::img
