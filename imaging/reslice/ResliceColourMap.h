#pragma once

#include <QRgb>

#include <immintrin.h>

#include <array>

// The reslice loops' eight-lane code: chosen at run time, on machines with AVX2 and FMA.
#define VELK_AVX2 __attribute__((target("avx2,fma")))

namespace velk::img {

inline bool cpuHasAvx2() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// +1 for the grey table, -1 for the inverse grey one, 0 for any other table: the grey
// tables are worked out in registers instead of looked up.
inline int greyRampOf(const std::array<QRgb, 256>& colours) {
    bool rising = true, falling = true;
    for (int i = 0; i < 256; ++i) {
        rising = rising && colours[i] == qRgb(i, i, i);
        falling = falling && colours[i] == qRgb(255 - i, 255 - i, 255 - i);
    }
    return rising ? 1 : falling ? -1 : 0;
}

// Level window, then the table: value -> colours[round(normalised * 255)], with normalised 0
// at or below lower and 1 at or above upper. The lanes and the single pixels round alike (the
// target builds without contracting a multiply and an add), so a value shows the same colour
// whichever loop colours it: a fused reslice and a recoloured slice agree to the bit.
struct ColourMap {
    ColourMap(double lowerBound, double upperBound, const std::array<QRgb, 256>& table, int ramp)
        : colours(table.data()), lower(static_cast<float>(lowerBound)), greyRamp(ramp) {
        const double window = upperBound - lowerBound;
        // A zero window is a threshold at lower.
        scale = window > 0.0 ? static_cast<float>(255.0 / window) : 1e30f;
    }
    // NaN and -inf show the lowest colour.
    QRgb operator()(float value) const {
        float t = (value - lower) * scale + 0.5f;
        if (!(t > 0.0f)) {
            t = 0.0f;
        }
        if (t > 255.0f) {
            t = 255.0f;
        }
        return colours[static_cast<int>(t)];
    }

    const QRgb* colours;
    float lower;
    float scale;
    int greyRamp;
};

// The opaque grey of each lane's 0..255 value, spread over the three colour bytes: the
// grey tables are worked out in registers rather than gathered, which halves the cost of a
// nearest slice.
VELK_AVX2 inline __m256i greys8(__m256i grey) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return _mm256_or_si256(_mm256_shuffle_epi8(grey, spread),
                           _mm256_set1_epi32(static_cast<int>(0xff000000u)));
}

// ColourMap on eight lanes, with the same rounding.
VELK_AVX2 inline __m256i colours8(const ColourMap& map, __m256 v) {
    __m256 t = _mm256_add_ps(
        _mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(map.lower)), _mm256_set1_ps(map.scale)),
        _mm256_set1_ps(0.5f));
    t = _mm256_max_ps(t, _mm256_setzero_ps());  // also turns NaN into 0
    t = _mm256_min_ps(t, _mm256_set1_ps(255.0f));
    const __m256i index = _mm256_cvttps_epi32(t);
    if (map.greyRamp > 0) {
        return greys8(index);
    }
    if (map.greyRamp < 0) {
        return greys8(_mm256_sub_epi32(_mm256_set1_epi32(255), index));
    }
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(map.colours), index, 4);
}

}  // namespace velk::img
