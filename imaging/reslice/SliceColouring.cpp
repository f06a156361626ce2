/*
 * Turns rows of sampled values into premultiplied ARGB pixels, eight at a time where the CPU has
 * AVX2 and one at a time otherwise. The rows touch only their own part of the picture, so bands of
 * rows can be coloured side by side.
 */
#include "imaging/reslice/SliceColouring.h"

namespace velk::img {

namespace {

void colourRow1(const float* values, int from, int width, const ColourMap& colour, QRgb* out) {
    for (int c = from; c < width; ++c) {
        const float v = values[c];
        // NaN is unequal to itself, so a pixel without a sample becomes 0, which is fully
        // transparent.
        out[c] = v == v ? colour(v) : 0;
    }
}

VELK_AVX2 void colourRow8(const float* values, int width, const ColourMap& colour, QRgb* out) {
    int c = 0;
    for (; c + 8 <= width; c += 8) {
        const __m256 v = _mm256_loadu_ps(values + c);
        const __m256i sampled = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_ORD_Q));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                            _mm256_and_si256(sampled, colours8(colour, v)));
    }
    // The scalar loop finishes what does not fill eight lanes: at width 21 it colours columns 16
    // to 20.
    colourRow1(values, c, width, colour, out);
}

}  // namespace

void colourSliceRows(const ScalarSlice& slice, const ColourMap& colour, int rowBegin, int rowEnd,
                     unsigned char* bits, std::ptrdiff_t bytesPerLine) {
    const int width = slice.size.width();
    const bool lanes = cpuHasAvx2();
    for (int r = rowBegin; r < rowEnd; ++r) {
        const float* values = slice.values.data() + static_cast<std::ptrdiff_t>(r) * width;
        QRgb* out = reinterpret_cast<QRgb*>(bits + r * bytesPerLine);
        if (lanes) {
            colourRow8(values, width, colour, out);
        } else {
            colourRow1(values, 0, width, colour, out);
        }
    }
}

}  // namespace velk::img
