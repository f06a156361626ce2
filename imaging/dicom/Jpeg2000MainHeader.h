#pragma once

#include <cstdint>
#include <span>

namespace velk::img {

// Whether the frame is a JP2 file (it starts with the JP2 signature box) rather than a raw
// codestream.
bool IsJp2File(std::span<const std::uint8_t> frame);

// Whether the main header of the frame's codestream (the frame itself, or the contiguous
// codestream box of a JP2 file) is a chain of marker segments from SOC to the first SOT, each
// inside the codestream. OpenJPEG steps over an unknown marker without reading its length, so
// a segment running past the end would otherwise pass as a sound codestream.
bool Jpeg2000MainHeaderFits(std::span<const std::uint8_t> frame);

}  // namespace velk::img
