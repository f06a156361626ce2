#pragma once

#include "imaging/dicom/CodestreamHeader.h"
#include "imaging/dicom/DicomPixelLayout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velk::img {

// One JPEG 2000 frame decoded into interleaved native samples.
struct Jpeg2000Frame {
    std::vector<std::uint8_t> samples;
    DicomPixelLayout layout;
};

// The main header of a JPEG 2000 frame, raw codestream or JP2; nothing when OpenJPEG cannot
// read it or its components differ in size, subsampling, precision or signedness.
std::optional<CodestreamHeader> ReadJpeg2000Header(std::span<const std::uint8_t> code);

// Decodes one frame with OpenJPEG once its main header matches the DICOM header; throws
// DicomReadError naming path when they disagree or decoding fails.
Jpeg2000Frame DecodeJpeg2000Frame(const std::string& path, std::span<const std::uint8_t> code,
                                  const DicomPixelLayout& header);

}  // namespace velk::img
