/*
 * Compares a frame's own header with the DICOM header, first size and components, then precision,
 * and throws at the first mismatch.
 */
#include "imaging/dicom/CodestreamHeader.h"

#include "imaging/dicom/DicomReadError.h"

namespace velk::img {

void CheckCodestreamMatchesImage(const std::string& path, const std::string& format,
                                 const CodestreamHeader& frame, const DicomPixelLayout& image) {
    if (frame.width != image.columns || frame.height != image.rows ||
        frame.components != image.samplesPerPixel)
        throw DicomReadError(path, format + " codestream does not match the image header");
    // Precision may be smaller than the allocation: 12 bits pass in 16 allocated, but not in 8.
    if (frame.precision < 1 || frame.precision > 16 || frame.precision > image.bitsAllocated)
        throw DicomReadError(path, "unsupported " + format + " sample precision");
}

}  // namespace velk::img
