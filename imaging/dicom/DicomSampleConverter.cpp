/*
 * Chooses one voxel type for a whole block and turns stored frames into that type as rescaled
 * luminance. SampleReader extracts raw integers, Convert reduces them to one luminance per pixel
 * and applies the rescale, and Store rounds and clamps the result. The type is chosen from the
 * formats alone, so an int16 choice can prove too narrow; the conversion then returns false, and
 * the caller has to convert again to float32.
 */
#include "imaging/dicom/DicomSampleConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace velk::img {
namespace {

bool IsIdentity(const DicomFramePlacement& p) {
    return p.rescaleSlope == 1.0 && p.rescaleIntercept == 0.0;
}

bool IsIntegral(double v) {
    return std::isfinite(v) && v == std::round(v);
}

bool IsSignedLuminance(const DicomPixelLayout& layout) {
    // The sign counts only for monochrome data; colour samples are read as unsigned whatever
    // pixelRepresentation says.
    return layout.isMonochrome() && layout.pixelRepresentation == 1;
}

// The smallest and largest raw value the stored bits can hold.
std::pair<double, double> RawRange(const DicomPixelLayout& layout) {
    // With 12 bits stored there are 4096 levels: 0 to 4095 unsigned, -2048 to 2047 signed.
    const double levels = std::ldexp(1.0, layout.bitsStored);
    if (IsSignedLuminance(layout)) return {-levels / 2, levels / 2 - 1};
    return {0.0, levels - 1};
}

template <typename S>
S Load(const std::uint8_t* p, std::size_t index) {
    S value;
    // Copying the bytes avoids a misaligned access, as p need not be aligned for S.
    std::memcpy(&value, p + index * sizeof(S), sizeof(S));
    return value;
}

// Reads stored samples as integers: shifted down to bit 0, masked and sign-extended.
class SampleReader {
public:
    // Expects bitsStored of 1 to 32 and a high bit that leaves the shift at 0 or more, as
    // unsupportedReason checks. The 64-bit constants keep the mask defined even for 32 stored
    // bits.
    explicit SampleReader(const DicomPixelLayout& layout)
        : shift_(layout.highBit + 1 - layout.bitsStored),
          mask_((std::uint64_t{1} << layout.bitsStored) - 1),
          signBit_(std::uint64_t{1} << (layout.bitsStored - 1)),
          signed_(IsSignedLuminance(layout)),
          bytes_(layout.bytesPerSample()) {}

    std::int64_t operator()(const std::uint8_t* p, std::size_t index) const {
        std::uint64_t raw = 0;
        switch (bytes_) {
            case 1:
                raw = p[index];
                break;
            case 2:
                raw = Load<std::uint16_t>(p, index);
                break;
            // A bit-packed layout has 0 bytes per sample and would land here too, so such frames
            // must be unpacked to whole bytes before they are read.
            default:
                raw = Load<std::uint32_t>(p, index);
                break;
        }
        raw = (raw >> shift_) & mask_;
        // Subtracts the number of levels when the sign bit is set: for 12 bits, 0xFFF becomes 4095
        // - 4095 - 1 = -1 and 0x800 becomes -2048.
        if (signed_ && (raw & signBit_) != 0)
            return static_cast<std::int64_t>(raw) - static_cast<std::int64_t>(mask_) - 1;
        return static_cast<std::int64_t>(raw);
    }

private:
    int shift_;
    std::uint64_t mask_;
    std::uint64_t signBit_;
    bool signed_;
    std::size_t bytes_;
};

// Rounds and clamps to T; fits turns false when the value had to be clamped.
template <typename T>
T Store(double value, bool& fits) {
    if constexpr (std::is_floating_point_v<T>) {
        // Floating-point output leaves fits alone, so a float32 conversion cannot report a clamped
        // value.
        return static_cast<T>(value);
    } else {
        const double rounded = std::round(value);
        const double clamped =
            std::clamp(rounded, static_cast<double>(std::numeric_limits<T>::lowest()),
                       static_cast<double>(std::numeric_limits<T>::max()));
        // Accumulates over the frame: one clamped value keeps fits false, though the remaining
        // pixels are still written.
        fits &= clamped == rounded;
        return static_cast<T>(clamped);
    }
}

// Stored samples that already are the output values are copied as they are.
template <typename T>
bool CanCopy(const DicomPixelLayout& layout, double slope, double intercept) {
    // The stored bits must fill the sample exactly and agree with T in size and sign, otherwise
    // the shift, mask or sign extension of SampleReader would be skipped wrongly. MONOCHROME1 is
    // left out because it has to be inverted.
    return layout.photometric == "MONOCHROME2" && slope == 1.0 && intercept == 0.0 &&
           std::is_integral_v<T> && layout.bytesPerSample() == sizeof(T) &&
           layout.bitsStored == layout.bitsAllocated && layout.highBit + 1 == layout.bitsStored &&
           (layout.pixelRepresentation == 1) == std::is_signed_v<T>;
}

template <typename T>
bool Convert(const DicomPixelLayout& layout, const std::uint8_t* src, double slope,
             double intercept, T* dst) {
    const std::size_t pixels =
        static_cast<std::size_t>(layout.rows) * static_cast<std::size_t>(layout.columns);
    if (CanCopy<T>(layout, slope, intercept)) {
        std::memcpy(dst, src, pixels * sizeof(T));
        return true;
    }
    bool fits = true;
    const SampleReader read(layout);
    if (layout.isMonochrome()) {
        const auto [low, high] = RawRange(layout);
        const bool invert = layout.photometric == "MONOCHROME1";
        // Subtracting from low + high mirrors the raw range onto itself: unsigned 12 bits use
        // 4095, so 0 becomes 4095; signed 12 bits use -1, so -2048 becomes 2047.
        const auto flip = static_cast<std::int64_t>(low + high);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::int64_t raw = invert ? flip - read(src, i) : read(src, i);
            dst[i] = Store<T>(slope * static_cast<double>(raw) + intercept, fits);
        }
        return fits;
    }
    if (layout.isSubsampledYbr()) {
        for (std::size_t i = 0; i < pixels; ++i) {
            // Picks the Y samples and skips the chroma: pixels 0 and 1 read samples 0 and 1,
            // pixels 2 and 3 read samples 4 and 5.
            const auto y = read(src, (i / 2) * 4 + i % 2);
            dst[i] = Store<T>(slope * static_cast<double>(y) + intercept, fits);
        }
        return fits;
    }
    const bool planar = layout.planarConfiguration == 1;
    const bool ybr = layout.photometric == "YBR_FULL";
    for (std::size_t i = 0; i < pixels; ++i) {
        // Planar frames hold all of R, then G, then B, so the channels of a pixel lie a whole
        // plane apart; interleaved ones lie side by side.
        const std::size_t r = planar ? i : 3 * i;
        const std::size_t step = planar ? pixels : 1;
        double luminance = 0.0;
        if (ybr) {
            luminance = static_cast<double>(read(src, r));
        } else {
            luminance = 0.299 * static_cast<double>(read(src, r)) +
                        0.587 * static_cast<double>(read(src, r + step)) +
                        0.114 * static_cast<double>(read(src, r + 2 * step));
        }
        dst[i] = Store<T>(slope * luminance + intercept, fits);
    }
    return fits;
}

}  // namespace

PixelType DicomOutputType(const std::vector<DicomSliceFormat>& slices) {
    const bool identity = std::all_of(slices.begin(), slices.end(),
                                      [](const auto& s) { return IsIdentity(*s.placement); });
    const bool unsignedRaw = std::all_of(
        slices.begin(), slices.end(), [](const auto& s) { return !IsSignedLuminance(*s.layout); });
    // The widest slice decides, so an 8-bit and a 12-bit slice together give uint16. An empty list
    // ends up as uint8.
    int bits = 0;
    for (const auto& s : slices) bits = std::max(bits, s.layout->bitsStored);
    if (identity && unsignedRaw) {
        if (bits <= 8) return PixelType::UInt8;
        if (bits <= 16) return PixelType::UInt16;
        return PixelType::Float32;
    }
    // Signed raw data without a rescale also gets here and becomes int16, even with 8 bits. A
    // slope of 0.5 in a single slice turns the block into float32.
    const bool integral = std::all_of(slices.begin(), slices.end(), [](const auto& s) {
        return IsIntegral(s.placement->rescaleSlope) && IsIntegral(s.placement->rescaleIntercept);
    });
    // Whether the values present fit int16, rather than all that the stored bits could hold,
    // only the conversion can tell: CT stored as signed 16 bits with an intercept of -1024
    // could reach -33792, yet its values never do.
    return integral ? PixelType::Int16 : PixelType::Float32;
}

bool ConvertDicomFrame(PixelType type, const DicomPixelLayout& layout, const std::uint8_t* src,
                       double slope, double intercept, void* dst) {
    // The tag only carries the voxel type to the generic lambda; its value is not used.
    return withPixelType(type, [&](auto* tag) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
        return Convert<T>(layout, src, slope, intercept, static_cast<T*>(dst));
    });
}

}  // namespace velk::img
