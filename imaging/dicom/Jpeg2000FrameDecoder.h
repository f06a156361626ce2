#pragma once

#include "imaging/dicom/DicomPixelLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velk::img {

// One JPEG 2000 frame decoded into interleaved native samples.
struct Jpeg2000Frame {
    std::vector<std::uint8_t> samples;
    DicomPixelLayout layout;
};

// Decodes one frame with GDCM's codec. GDCM asserts instead of failing on codestreams that do
// not match the header it is given, so the codestream's own header is read and checked against
// the DICOM header first; throws DicomReadError naming path when they disagree or decoding
// fails.
Jpeg2000Frame DecodeJpeg2000Frame(const std::string& path, const std::vector<std::uint8_t>& code,
                                  const DicomPixelLayout& header);

}  // namespace velk::img
