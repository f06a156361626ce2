#pragma once

#include <cstdint>
#include <string>

#include "viewer/study/IncompleteDicomSeriesError.h"

namespace velk {

// "PACS supplied an inconsistent DICOM series: N frames are available and M slice positions
// are duplicated."
std::string FormatInconsistentSeriesMessage(std::uint64_t availableFrames,
                                            std::uint64_t duplicatedPositions);

// A series whose slices repeat positions: nothing need be missing, yet its frames are not one
// volume, so it is refused on the same road as an incomplete one, with no slice counted as
// missing.
class InconsistentDicomSeriesError : public IncompleteDicomSeriesError {
public:
    InconsistentDicomSeriesError(std::uint64_t availableFrames, std::uint64_t duplicatedPositions);

    std::uint64_t duplicatedPositions() const { return duplicatedPositions_; }

private:
    std::uint64_t duplicatedPositions_;
};

}  // namespace velk
