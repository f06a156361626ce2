#pragma once

#include "imaging/dicom/CodestreamHeader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velk::img {

// The frame header (SOFn, or SOF55 of JPEG-LS) of a JPEG or JPEG-LS stream, found by walking
// its marker segments; nothing when the bytes end first or a scan starts without one.
std::optional<CodestreamHeader> ReadJpegFrameHeader(std::span<const std::uint8_t> stream);

}  // namespace velk::img
