/*
 * Does the size arithmetic for one decoded frame and for a run of stored frames, and decides
 * whether a layout can be converted at all. Sizes are checked for overflow by dividing before
 * multiplying, and 0 stands for a size that cannot be given. Bit-packed data has a size only as a
 * whole run, since a single frame need not end on a byte.
 */
#include "imaging/dicom/DicomPixelLayout.h"

#include <limits>

namespace velk::img {

std::size_t DicomPixelLayout::frameBytes() const {
    if (rows <= 0 || columns <= 0 || bitsAllocated <= 0 || isBitPacked()) return 0;
    // Each pixel pair stores four samples, Y1 Y2 Cb Cr, so a pixel takes two on average and not
    // three.
    const std::size_t samples = isSubsampledYbr() ? 2 : static_cast<std::size_t>(samplesPerPixel);
    const std::size_t pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    const std::size_t perPixel = samples * bytesPerSample();
    if (perPixel == 0 || pixels > std::numeric_limits<std::size_t>::max() / perPixel) return 0;
    return pixels * perPixel;
}

std::size_t DicomPixelLayout::storedBytes(std::size_t frames) const {
    if (!isBitPacked()) {
        const std::size_t frame = frameBytes();
        if (frame == 0 || frames > std::numeric_limits<std::size_t>::max() / frame) return 0;
        return frame * frames;
    }
    if (rows <= 0 || columns <= 0) return 0;
    const std::size_t pixels = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (frames != 0 && pixels > std::numeric_limits<std::size_t>::max() / frames) return 0;
    // Rounds up once for the whole run, not per frame: three frames of 5 x 5 pixels are 75 bits,
    // so 9 full bytes and one more for the last 3 bits.
    return (pixels * frames) / 8 + ((pixels * frames) % 8 != 0 ? 1 : 0);
}

std::string DicomPixelLayout::unsupportedReason() const {
    if (rows <= 0 || columns <= 0) return "no image dimensions";
    if (bitsAllocated != 1 && bitsAllocated != 8 && bitsAllocated != 16 && bitsAllocated != 32)
        return "unsupported bits allocated " + std::to_string(bitsAllocated);
    if (isBitPacked() && samplesPerPixel != 1)
        return "unsupported bits allocated 1 with " + std::to_string(samplesPerPixel) +
               " samples per pixel";
    // SampleReader shifts by highBit + 1 - bitsStored, which must not be negative: 12 bits stored
    // with high bit 15 shift by 4, while high bit 10 is refused.
    if (bitsStored < 1 || bitsStored > bitsAllocated || highBit >= bitsAllocated ||
        highBit + 1 < bitsStored)
        return "inconsistent bits stored / high bit";
    if (pixelRepresentation != 0 && pixelRepresentation != 1) return "invalid pixel representation";
    if (samplesPerPixel == 1) {
        if (!isMonochrome()) return "unsupported photometric interpretation " + photometric;
        return {};
    }
    if (samplesPerPixel != 3) return "unsupported samples per pixel";
    if (planarConfiguration != 0 && planarConfiguration != 1) return "invalid planar configuration";
    // YBR_RCT and YBR_ICT only occur with JPEG 2000, whose decoder returns RGB.
    if (photometric == "RGB" || photometric == "YBR_FULL" || photometric == "YBR_RCT" ||
        photometric == "YBR_ICT")
        return {};
    if (isSubsampledYbr()) {
        // Chroma is shared by two neighbours in a row; with an odd width a pair would straddle two
        // rows.
        if (columns % 2 != 0) return "YBR_FULL_422 with an odd number of columns";
        return {};
    }
    return "unsupported photometric interpretation " + photometric;
}

}  // namespace velk::img
