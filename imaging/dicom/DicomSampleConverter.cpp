#include "imaging/dicom/DicomSampleConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace velk::img {
namespace {

bool IsIdentity(const DicomFileHeader& h) {
    return h.rescaleSlope == 1.0 && h.rescaleIntercept == 0.0;
}

bool IsIntegral(double v) {
    return std::isfinite(v) && v == std::round(v);
}

bool IsSignedLuminance(const DicomPixelLayout& layout) {
    return layout.isMonochrome() && layout.pixelRepresentation == 1;
}

// The smallest and largest raw value the stored bits can hold.
std::pair<double, double> RawRange(const DicomPixelLayout& layout) {
    const double levels = std::ldexp(1.0, layout.bitsStored);
    if (IsSignedLuminance(layout)) return {-levels / 2, levels / 2 - 1};
    return {0.0, levels - 1};
}

template <typename S>
S Load(const std::uint8_t* p, std::size_t index) {
    S value;
    std::memcpy(&value, p + index * sizeof(S), sizeof(S));
    return value;
}

// Reads stored samples as integers: shifted down to bit 0, masked and sign-extended.
class SampleReader {
public:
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
            default:
                raw = Load<std::uint32_t>(p, index);
                break;
        }
        raw = (raw >> shift_) & mask_;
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

template <typename T>
T Store(double value) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(value);
    } else {
        const double clamped =
            std::clamp(std::round(value), static_cast<double>(std::numeric_limits<T>::lowest()),
                       static_cast<double>(std::numeric_limits<T>::max()));
        return static_cast<T>(clamped);
    }
}

// Stored samples that already are the output values are copied as they are.
template <typename T>
bool CanCopy(const DicomPixelLayout& layout, double slope, double intercept) {
    return layout.photometric == "MONOCHROME2" && slope == 1.0 && intercept == 0.0 &&
           std::is_integral_v<T> && layout.bytesPerSample() == sizeof(T) &&
           layout.bitsStored == layout.bitsAllocated && layout.highBit + 1 == layout.bitsStored &&
           (layout.pixelRepresentation == 1) == std::is_signed_v<T>;
}

template <typename T>
void Convert(const DicomPixelLayout& layout, const std::uint8_t* src, double slope,
             double intercept, T* dst) {
    const std::size_t pixels =
        static_cast<std::size_t>(layout.rows) * static_cast<std::size_t>(layout.columns);
    if (CanCopy<T>(layout, slope, intercept)) {
        std::memcpy(dst, src, pixels * sizeof(T));
        return;
    }
    const SampleReader read(layout);
    if (layout.isMonochrome()) {
        const auto [low, high] = RawRange(layout);
        const bool invert = layout.photometric == "MONOCHROME1";
        const auto flip = static_cast<std::int64_t>(low + high);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::int64_t raw = invert ? flip - read(src, i) : read(src, i);
            dst[i] = Store<T>(slope * static_cast<double>(raw) + intercept);
        }
        return;
    }
    if (layout.isSubsampledYbr()) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto y = read(src, (i / 2) * 4 + i % 2);
            dst[i] = Store<T>(slope * static_cast<double>(y) + intercept);
        }
        return;
    }
    const bool planar = layout.planarConfiguration == 1;
    const bool ybr = layout.photometric == "YBR_FULL";
    for (std::size_t i = 0; i < pixels; ++i) {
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
        dst[i] = Store<T>(slope * luminance + intercept);
    }
}

}  // namespace

PixelType DicomOutputType(const std::vector<const DicomFileHeader*>& headers) {
    const bool identity =
        std::all_of(headers.begin(), headers.end(), [](auto* h) { return IsIdentity(*h); });
    const bool unsignedRaw = std::all_of(headers.begin(), headers.end(),
                                         [](auto* h) { return !IsSignedLuminance(h->layout); });
    int bits = 0;
    for (const auto* h : headers) bits = std::max(bits, h->layout.bitsStored);
    if (identity && unsignedRaw) {
        if (bits <= 8) return PixelType::UInt8;
        if (bits <= 16) return PixelType::UInt16;
        return PixelType::Float32;
    }
    for (const auto* h : headers) {
        if (!IsIntegral(h->rescaleSlope) || !IsIntegral(h->rescaleIntercept))
            return PixelType::Float32;
        const auto [low, high] = RawRange(h->layout);
        const double a = h->rescaleSlope * low + h->rescaleIntercept;
        const double b = h->rescaleSlope * high + h->rescaleIntercept;
        if (std::min(a, b) < std::numeric_limits<std::int16_t>::min() ||
            std::max(a, b) > std::numeric_limits<std::int16_t>::max())
            return PixelType::Float32;
    }
    return PixelType::Int16;
}

void ConvertDicomFrame(PixelType type, const DicomPixelLayout& layout, const std::uint8_t* src,
                       double slope, double intercept, void* dst) {
    withPixelType(type, [&](auto* tag) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
        Convert<T>(layout, src, slope, intercept, static_cast<T*>(dst));
    });
}

}  // namespace velk::img
