#pragma once

#include "imaging/dicom/DicomFileHeader.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

class DcmFileFormat;

namespace velk::img {

// The decoded frames of one file, in native byte order, with the layout they came out in
// (JPEG colour data is RGB after decoding, a JPEG 2000 frame carries the codestream's
// precision, bit-packed samples come out one to a byte).
class DicomDecodedPixels {
public:
    // Parses and decodes the file, checking it still matches the header of the scan; throws
    // DicomReadError naming the file when it cannot be decoded completely.
    explicit DicomDecodedPixels(const DicomFileHeader& scanned);
    ~DicomDecodedPixels();
    DicomDecodedPixels(const DicomDecodedPixels&) = delete;
    DicomDecodedPixels& operator=(const DicomDecodedPixels&) = delete;

    const DicomPixelLayout& layout() const { return layout_; }
    int frameCount() const { return frameCount_; }
    const std::uint8_t* frame(int index) const;

private:
    void decodeNative(const DicomFileHeader& header, bool bigEndian);
    void decodeJpeg2000(const DicomFileHeader& header);

    std::unique_ptr<DcmFileFormat> file_;
    DicomPixelLayout layout_;
    int frameCount_ = 0;
    const std::uint8_t* native_ = nullptr;
    std::vector<std::uint8_t> swapped_;
    std::vector<std::uint8_t> unpacked_;
    std::vector<std::vector<std::uint8_t>> jpeg2000Frames_;
};

}  // namespace velk::img
