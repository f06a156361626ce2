/*
 * Defines the error for repeated slice positions, built on the incomplete-series error so that
 * handlers of that type catch it too.
 */
#include "viewer/study/InconsistentDicomSeriesError.h"

namespace velk {

std::string FormatInconsistentSeriesMessage(std::uint64_t availableFrames,
                                            std::uint64_t duplicatedPositions) {
    return "PACS supplied an inconsistent DICOM series: " + std::to_string(availableFrames) +
           " frames are available and " + std::to_string(duplicatedPositions) +
           " slice positions are duplicated.";
}

// Passes its own message to the protected base constructor. The 0 makes estimatedMissingFrames()
// report nothing missing; the duplicates are counted separately.
InconsistentDicomSeriesError::InconsistentDicomSeriesError(std::uint64_t availableFrames,
                                                           std::uint64_t duplicatedPositions)
    : IncompleteDicomSeriesError(
          FormatInconsistentSeriesMessage(availableFrames, duplicatedPositions), availableFrames,
          0),
      duplicatedPositions_(duplicatedPositions) {}

}  // namespace velk
