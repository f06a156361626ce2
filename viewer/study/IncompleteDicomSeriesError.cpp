/*
 * Defines the error for a series with missing slices, which carries its counts beside the text so
 * that a handler can log them without parsing the message.
 */
#include "viewer/study/IncompleteDicomSeriesError.h"

namespace velk {

std::string FormatIncompleteSeriesMessage(std::uint64_t availableFrames,
                                          std::uint64_t estimatedMissingFrames) {
    return "PACS supplied an incomplete DICOM series: " + std::to_string(availableFrames) +
           " frames are available and approximately " + std::to_string(estimatedMissingFrames) +
           " slices are missing.";
}

// Delegates to the constructor below, so the counts are stored in one place. With 120 and 5 the
// text reads "120 frames are available and approximately 5 slices are missing."
IncompleteDicomSeriesError::IncompleteDicomSeriesError(std::uint64_t availableFrames,
                                                       std::uint64_t estimatedMissingFrames)
    : IncompleteDicomSeriesError(
          FormatIncompleteSeriesMessage(availableFrames, estimatedMissingFrames), availableFrames,
          estimatedMissingFrames) {}

IncompleteDicomSeriesError::IncompleteDicomSeriesError(const std::string& message,
                                                       std::uint64_t availableFrames,
                                                       std::uint64_t estimatedMissingFrames)
    : std::runtime_error(message),
      availableFrames_(availableFrames),
      estimatedMissingFrames_(estimatedMissingFrames) {}

}  // namespace velk
