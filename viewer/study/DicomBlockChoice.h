#pragma once

#include <cstddef>

#include "imaging/dicom/DicomSeriesReader.h"

namespace velk {

// The block of an analysed series that the loader shows.
struct DicomBlockChoice {
    std::size_t selected = 0;
    // Above 1 when the series is single images that do not stack: the first of them is shown.
    std::size_t seriesImages = 1;
};

// The block with the most frames (the first of equals) when it holds every frame of the
// series, or the first of single images none of which was cut from a stack. Throws
// IncompleteDicomSeriesError when slices are missing or the frames fall into several blocks,
// InconsistentDicomSeriesError when, without a missing slice, positions repeat.
DicomBlockChoice ChooseDicomBlock(const img::DicomSeriesReader& reader);

}  // namespace velk
