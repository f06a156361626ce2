#pragma once

#include <cstddef>
#include <string>

namespace velk::img {

// How the samples of one decoded frame are laid out in memory (native byte order).
struct DicomPixelLayout {
    int rows = 0;
    int columns = 0;
    int samplesPerPixel = 1;
    int bitsAllocated = 0;
    int bitsStored = 0;
    int highBit = 0;
    int pixelRepresentation = 0;
    int planarConfiguration = 0;
    std::string photometric;

    bool isMonochrome() const {
        return photometric == "MONOCHROME1" || photometric == "MONOCHROME2";
    }
    // Y1 Y2 Cb Cr per pixel pair, as stored uncompressed.
    bool isSubsampledYbr() const { return photometric == "YBR_FULL_422" && samplesPerPixel == 3; }
    // One bit per pixel, eight pixels to a byte, the first in the lowest bit; frames follow
    // each other without padding, so only the first is sure to start on a byte.
    bool isBitPacked() const { return bitsAllocated == 1; }
    std::size_t bytesPerSample() const { return static_cast<std::size_t>(bitsAllocated) / 8; }
    // Bytes of one frame; 0 when the dimensions overflow or the frame is bit-packed.
    std::size_t frameBytes() const;
    // Bytes that the given number of frames take as stored; 0 when that overflows.
    std::size_t storedBytes(std::size_t frames) const;
    // Empty when the layout is one we can convert, else why not.
    std::string unsupportedReason() const;
};

}  // namespace velk::img
