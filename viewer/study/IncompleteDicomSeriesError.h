#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velk {

// "PACS supplied an incomplete DICOM series: N frames are available and approximately M
// slices are missing."
std::string FormatIncompleteSeriesMessage(std::uint64_t availableFrames,
                                          std::uint64_t estimatedMissingFrames);

// A series from which the PACS has not yet delivered every slice, or whose slices do not form
// one volume; it is never shown as a volume and never archived.
class IncompleteDicomSeriesError : public std::runtime_error {
public:
    IncompleteDicomSeriesError(std::uint64_t availableFrames, std::uint64_t estimatedMissingFrames);

    std::uint64_t availableFrames() const { return availableFrames_; }
    std::uint64_t estimatedMissingFrames() const { return estimatedMissingFrames_; }

protected:
    // For a stack refused for another fault than missing slices, which message names.
    IncompleteDicomSeriesError(const std::string& message, std::uint64_t availableFrames,
                               std::uint64_t estimatedMissingFrames);

private:
    std::uint64_t availableFrames_;
    std::uint64_t estimatedMissingFrames_;
};

}  // namespace velk
