#include "imaging/reslice/ResliceKernel.h"

#include "imaging/reslice/ResliceColourMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace velk::img {

namespace {

constexpr double kInsideTolerance = 1e-6;
// Columns are combined in blocks, all slab samples of a block before the next block, so the
// voxels that neighbouring samples share are still in cache.
constexpr int kBlock = 64;
// Slab rows are worked out in tiles of this many rows, so a block's voxels serve every row
// of the tile.
constexpr int kTileRows = 16;

struct Span {
    int begin = 0;
    int end = 0;
};

Span intersect(Span a, Span b) {
    return {std::max(a.begin, b.begin), std::min(a.end, b.end)};
}

// The columns c of [0, width) whose index base + c * step lies inside the image on every
// axis: solving the bounds once per line replaces a bounds check per pixel.
Span insideColumns(const Vec3& base, const Vec3& step, const std::array<int, 3>& dims, int width) {
    double first = 0.0;
    double last = width - 1.0;
    for (int a = 0; a < 3; ++a) {
        const double low = -0.5 - kInsideTolerance - base[a];
        const double high = dims[a] - 0.5 + kInsideTolerance - base[a];
        if (step[a] == 0.0) {
            if (low > 0.0 || high < 0.0) {
                return {};
            }
            continue;
        }
        double from = low / step[a];
        double to = high / step[a];
        if (from > to) {
            std::swap(from, to);
        }
        first = std::max(first, std::ceil(from));
        last = std::min(last, std::floor(to));
    }
    if (first > last) {
        return {};
    }
    return {static_cast<int>(first), static_cast<int>(last) + 1};
}

template <SlabMethod M>
float initialValue() {
    if constexpr (M == SlabMethod::Maximum) {
        return -std::numeric_limits<float>::infinity();
    } else if constexpr (M == SlabMethod::Minimum) {
        return std::numeric_limits<float>::infinity();
    } else {
        return 0.0f;
    }
}

template <SlabMethod M>
float combine(float acc, float v) {
    if constexpr (M == SlabMethod::Maximum) {
        return v > acc ? v : acc;
    } else if constexpr (M == SlabMethod::Minimum) {
        return v < acc ? v : acc;
    } else {
        return acc + v;
    }
}

struct Axis {
    float last = 0.0f;  // dim - 1
    int lastPair = 0;   // the highest first voxel of a linear pair
    std::ptrdiff_t stride = 0;
    std::ptrdiff_t next = 0;  // to the pair's second voxel; 0 on a one-voxel axis
};

template <typename T>
struct Volume {
    explicit Volume(const ResliceJob& job) : voxels(static_cast<const T*>(job.voxels)) {
        std::ptrdiff_t stride = 1;
        for (int a = 0; a < 3; ++a) {
            axes[a].last = static_cast<float>(job.dims[a] - 1);
            axes[a].lastPair = std::max(job.dims[a] - 2, 0);
            axes[a].stride = stride;
            axes[a].next = job.dims[a] > 1 ? stride : 0;
            stride *= job.dims[a];
        }
    }

    std::ptrdiff_t nearestOffset(int a, float f) const {
        const int i =
            std::min(static_cast<int>(std::max(f + 0.5f, 0.0f)), static_cast<int>(axes[a].last));
        return i * axes[a].stride;
    }

    float nearest(float x, float y, float z) const {
        return static_cast<float>(
            voxels[nearestOffset(0, x) + nearestOffset(1, y) + nearestOffset(2, z)]);
    }

    // Past the outer centres the border voxel repeats, so the half voxel beyond reads the
    // edge value.
    std::ptrdiff_t pairOffset(int a, float f, float& fraction) const {
        const float clamped = std::min(std::max(f, 0.0f), axes[a].last);
        const int i = std::min(static_cast<int>(clamped), axes[a].lastPair);
        fraction = clamped - static_cast<float>(i);
        return i * axes[a].stride;
    }

    float linear(float x, float y, float z) const {
        float fx, fy, fz;
        const T* p = voxels + pairOffset(0, x, fx) + pairOffset(1, y, fy) + pairOffset(2, z, fz);
        const std::ptrdiff_t nx = axes[0].next, ny = axes[1].next, nz = axes[2].next;
        auto lerp = [fx](T a, T b) {
            const float fa = static_cast<float>(a);
            return fa + fx * (static_cast<float>(b) - fa);
        };
        const float c00 = lerp(p[0], p[nx]);
        const float c10 = lerp(p[ny], p[ny + nx]);
        const float c01 = lerp(p[nz], p[nz + nx]);
        const float c11 = lerp(p[nz + ny], p[nz + ny + nx]);
        const float c0 = c00 + fy * (c10 - c00);
        const float c1 = c01 + fy * (c11 - c01);
        return c0 + fz * (c1 - c0);
    }

    const T* voxels;
    std::array<Axis, 3> axes;
};

// The start of one line of samples in float, with its per-column step.
struct Line {
    Line(const Vec3& base, const Vec3& step)
        : bx(static_cast<float>(base.x)),
          by(static_cast<float>(base.y)),
          bz(static_cast<float>(base.z)),
          sx(static_cast<float>(step.x)),
          sy(static_cast<float>(step.y)),
          sz(static_cast<float>(step.z)) {}
    float bx, by, bz, sx, sy, sz;
};

// The slab accumulators of one output row.
struct RowAccumulators {
    float* values;
    int* counts;
};

// Each thread's accumulators for a few rows of width columns.
struct Scratch {
    std::vector<float> values;
    std::vector<int> counts;
    int width = 0;
    RowAccumulators row(int r) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        return {values.data() + at, counts.data() + at};
    }
};

Scratch& scratchFor(int width, int rows) {
    thread_local Scratch scratch;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    if (scratch.values.size() < size) {
        scratch.values.resize(size);
        scratch.counts.resize(size);
    }
    scratch.width = width;
    return scratch;
}

// Maximum and minimum need no counts: an accumulator still at its start value saw no sample.
template <SlabMethod M>
constexpr bool kCounts = M == SlabMethod::Sum || M == SlabMethod::Mean;

// Where finished pixels go: colours through the level window and the table, or, for a
// picture to be recoloured later, the values themselves. The loops take them by value: the
// lane stores may alias anything, so fields read through a reference would be read again for
// every group of eight pixels.
struct ColourPixels {
    ColourMap map;
    QRgb* out;

    void set(int c, float v) const { out[c] = map(v); }
    void setOrBlank(int c, float v, bool sampled) const { out[c] = sampled ? map(v) : 0; }
    void blank(int from, int to) const { std::fill(out + from, out + to, QRgb{0}); }
    VELK_AVX2 void set8(int c, __m256 v) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), colours8(map, v));
    }
    VELK_AVX2 void set8OrBlank(int c, __m256 v, __m256i blank) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                            _mm256_andnot_si256(blank, colours8(map, v)));
    }
};

// NaN marks a pixel without samples. A sampled NaN is kept as -inf, which every level window
// colours as it colours NaN: with its lowest colour.
struct ValuePixels {
    float* out;

    static float kept(float v) { return v == v ? v : -std::numeric_limits<float>::infinity(); }
    void set(int c, float v) const { out[c] = kept(v); }
    void setOrBlank(int c, float v, bool sampled) const {
        out[c] = sampled ? kept(v) : std::numeric_limits<float>::quiet_NaN();
    }
    void blank(int from, int to) const {
        std::fill(out + from, out + to, std::numeric_limits<float>::quiet_NaN());
    }
    VELK_AVX2 static __m256 kept8(__m256 v) {
        return _mm256_blendv_ps(_mm256_set1_ps(-std::numeric_limits<float>::infinity()), v,
                                _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    }
    VELK_AVX2 void set8(int c, __m256 v) const { _mm256_storeu_ps(out + c, kept8(v)); }
    VELK_AVX2 void set8OrBlank(int c, __m256 v, __m256i blank) const {
        _mm256_storeu_ps(
            out + c,
            _mm256_blendv_ps(kept8(v), _mm256_set1_ps(std::numeric_limits<float>::quiet_NaN()),
                             _mm256_castsi256_ps(blank)));
    }
};

// Calls use with the pixels of one output row.
template <typename Use>
void withPixels(ResliceOutput output, const ColourMap& colour, unsigned char* row, Use&& use) {
    if (output == ResliceOutput::Values) {
        use(ValuePixels{reinterpret_cast<float*>(row)});
    } else {
        use(ColourPixels{colour, reinterpret_cast<QRgb*>(row)});
    }
}

template <SlabMethod M, typename Pixels>
void finishRow1(RowAccumulators scratch, int from, int width, Pixels pixels) {
    for (int c = from; c < width; ++c) {
        const int count = scratch.counts[c];
        float v = scratch.values[c];
        if constexpr (M == SlabMethod::Mean) {
            v /= static_cast<float>(std::max(count, 1));
        }
        const bool sampled = kCounts<M> ? count > 0 : v != initialValue<M>();
        pixels.setOrBlank(c, v, sampled);
    }
}

// ---- eight lanes (int16 voxels, AVX2) -------------------------------------------------

VELK_AVX2 inline __m256 lowHalves(__m256i pairs) {
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
}

VELK_AVX2 inline __m256 highHalves(__m256i pairs) {
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
}

VELK_AVX2 inline __m256 lerp8(__m256 a, __m256 b, __m256 f) {
    return _mm256_fmadd_ps(f, _mm256_sub_ps(b, a), a);
}

VELK_AVX2 inline __m256 columns8(int c) {
    return _mm256_add_ps(_mm256_set1_ps(static_cast<float>(c)),
                         _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
}

// Trilinear samples at columns c .. c+7 of a line; needs at least two voxels along x, so a
// 32-bit gather fetches both voxels of an x pair.
struct Linear8 {
    const std::int16_t* voxels;
    __m256 last[3];
    __m256i lastPair[3];
    __m256i strideY, strideZ, nextY, nextZ;

    VELK_AVX2 explicit Linear8(const Volume<std::int16_t>& v) : voxels(v.voxels) {
        for (int a = 0; a < 3; ++a) {
            last[a] = _mm256_set1_ps(v.axes[a].last);
            lastPair[a] = _mm256_set1_epi32(v.axes[a].lastPair);
        }
        strideY = _mm256_set1_epi32(static_cast<int>(v.axes[1].stride));
        strideZ = _mm256_set1_epi32(static_cast<int>(v.axes[2].stride));
        nextY = _mm256_set1_epi32(static_cast<int>(v.axes[1].next));
        nextZ = _mm256_set1_epi32(static_cast<int>(v.axes[2].next));
    }

    VELK_AVX2 __m256i pair(int a, __m256 f, __m256& fraction) const {
        const __m256 clamped = _mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), last[a]);
        const __m256i i = _mm256_min_epi32(_mm256_cvttps_epi32(clamped), lastPair[a]);
        fraction = _mm256_sub_ps(clamped, _mm256_cvtepi32_ps(i));
        return i;
    }

    VELK_AVX2 __m256 sample(const Line& line, int c) const {
        const __m256 cs = columns8(c);
        __m256 fx, fy, fz;
        const __m256i ix =
            pair(0, _mm256_fmadd_ps(cs, _mm256_set1_ps(line.sx), _mm256_set1_ps(line.bx)), fx);
        const __m256i iy =
            pair(1, _mm256_fmadd_ps(cs, _mm256_set1_ps(line.sy), _mm256_set1_ps(line.by)), fy);
        const __m256i iz =
            pair(2, _mm256_fmadd_ps(cs, _mm256_set1_ps(line.sz), _mm256_set1_ps(line.bz)), fz);
        const __m256i o00 = _mm256_add_epi32(
            ix, _mm256_add_epi32(_mm256_mullo_epi32(iy, strideY), _mm256_mullo_epi32(iz, strideZ)));
        const __m256i o10 = _mm256_add_epi32(o00, nextY);
        const __m256i o01 = _mm256_add_epi32(o00, nextZ);
        const __m256i o11 = _mm256_add_epi32(o10, nextZ);
        const int* base = reinterpret_cast<const int*>(voxels);
        const __m256i p00 = _mm256_i32gather_epi32(base, o00, 2);
        const __m256i p10 = _mm256_i32gather_epi32(base, o10, 2);
        const __m256i p01 = _mm256_i32gather_epi32(base, o01, 2);
        const __m256i p11 = _mm256_i32gather_epi32(base, o11, 2);
        const __m256 c00 = lerp8(lowHalves(p00), highHalves(p00), fx);
        const __m256 c10 = lerp8(lowHalves(p10), highHalves(p10), fx);
        const __m256 c01 = lerp8(lowHalves(p01), highHalves(p01), fx);
        const __m256 c11 = lerp8(lowHalves(p11), highHalves(p11), fx);
        return lerp8(lerp8(c00, c10, fy), lerp8(c01, c11, fy), fz);
    }
};

// The trilinear samples of one line.
struct LinearLine8 {
    const Linear8& linear;
    const Line& line;
    VELK_AVX2 __m256 operator()(int c) const { return linear.sample(line, c); }
};

// Nearest samples of one line through the separable column offsets; the 32-bit gather reads
// one voxel beyond, so the caller keeps the last voxel of the buffer out of the lanes.
struct GatheredLine8 {
    const std::int16_t* line;
    const std::int32_t* offsets;
    // Columns one voxel apart along x (one pixel per voxel) are a plain load.
    bool consecutive;
    VELK_AVX2 __m256 operator()(int c) const {
        if (consecutive) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + offsets[c]));
            return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v));
        }
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + c));
        return lowHalves(_mm256_i32gather_epi32(reinterpret_cast<const int*>(line), o, 2));
    }
};

template <SlabMethod M>
VELK_AVX2 inline __m256 combine8(__m256 acc, __m256 v) {
    if constexpr (M == SlabMethod::Maximum) {
        return _mm256_max_ps(acc, v);
    } else if constexpr (M == SlabMethod::Minimum) {
        return _mm256_min_ps(acc, v);
    } else {
        return _mm256_add_ps(acc, v);
    }
}

// The eight-lane span loops: sample lanes, then either finish them as pixels or fold them
// into the slab accumulators; the last few columns of a span go through the scalar sample.
template <typename Pixels, typename Sample8, typename Sample1>
VELK_AVX2 void writeSpan8(Span span, Pixels pixels, const Sample8& sample8, Sample1 sample1) {
    int c = span.begin;
    for (; c + 8 <= span.end; c += 8) {
        pixels.set8(c, sample8(c));
    }
    for (; c < span.end; ++c) {
        pixels.set(c, sample1(c));
    }
}

template <SlabMethod M, typename Sample8, typename Sample1>
VELK_AVX2 void accumulateSpan8(Span span, RowAccumulators scratch, const Sample8& sample8,
                               Sample1 sample1) {
    float* values = scratch.values;
    int* counts = scratch.counts;
    int c = span.begin;
    const __m256i one = _mm256_set1_epi32(1);
    for (; c + 8 <= span.end; c += 8) {
        const __m256 acc = _mm256_loadu_ps(values + c);
        _mm256_storeu_ps(values + c, combine8<M>(acc, sample8(c)));
        if constexpr (kCounts<M>) {
            __m256i* count = reinterpret_cast<__m256i*>(counts + c);
            _mm256_storeu_si256(count, _mm256_add_epi32(_mm256_loadu_si256(count), one));
        }
    }
    for (; c < span.end; ++c) {
        values[c] = combine<M>(values[c], sample1(c));
        ++counts[c];
    }
}

template <SlabMethod M, typename Pixels>
VELK_AVX2 void finishRow8(RowAccumulators scratch, int width, Pixels pixels) {
    int c = 0;
    for (; c + 8 <= width; c += 8) {
        const __m256i counts =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scratch.counts + c));
        __m256 v = _mm256_loadu_ps(scratch.values + c);
        if constexpr (M == SlabMethod::Mean) {
            v = _mm256_div_ps(v,
                              _mm256_cvtepi32_ps(_mm256_max_epi32(counts, _mm256_set1_epi32(1))));
        }
        const __m256i empty = kCounts<M> ? _mm256_cmpeq_epi32(counts, _mm256_setzero_si256())
                                         : _mm256_castps_si256(_mm256_cmp_ps(
                                               v, _mm256_set1_ps(initialValue<M>()), _CMP_EQ_OQ));
        pixels.set8OrBlank(c, v, empty);
    }
    finishRow1<M>(scratch, c, width, pixels);
}

template <SlabMethod M, typename Pixels>
void finishRow(RowAccumulators scratch, int width, Pixels pixels, bool lanes) {
    if (lanes) {
        finishRow8<M>(scratch, width, pixels);
    } else {
        finishRow1<M>(scratch, 0, width, pixels);
    }
}

// ---- one lane (every voxel type) ------------------------------------------------------

template <typename Pixels, typename Sample1>
void writeSpan1(Span span, Pixels pixels, Sample1 sample1) {
    for (int c = span.begin; c < span.end; ++c) {
        pixels.set(c, sample1(c));
    }
}

template <SlabMethod M, typename Sample1>
void accumulateSpan1(Span span, RowAccumulators scratch, Sample1 sample1) {
    for (int c = span.begin; c < span.end; ++c) {
        scratch.values[c] = combine<M>(scratch.values[c], sample1(c));
        ++scratch.counts[c];
    }
}

// Blanks the pixels of a row outside the span that the samples will fill.
template <typename Pixels>
void clearOutside(Pixels pixels, Span inside, int width) {
    if (inside.begin >= inside.end) {
        pixels.blank(0, width);
        return;
    }
    pixels.blank(0, inside.begin);
    pixels.blank(inside.end, width);
}

void resetRow(RowAccumulators scratch, int width, float initial) {
    std::fill_n(scratch.values, width, initial);
    std::fill_n(scratch.counts, width, 0);
}

bool slabActive(const ResliceJob& job) {
    return job.halfSamples > 0 && job.method != SlabMethod::Off;
}

// Nearest sampling on a plane whose steps each run along one index axis: the voxel offset
// is then a sum of a column, a row and a slab term.
bool isSeparable(const ResliceJob& job) {
    if (!job.nearest) {
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        const int moving = (job.columnStep[a] != 0.0) + (job.rowStep[a] != 0.0) +
                           (job.slabStep[a] != 0.0 && slabActive(job));
        if (moving > 1) {
            return false;
        }
    }
    return true;
}

enum Owner { kColumn, kRow, kSlab };

// The offset that one owner's axes contribute at step t; false when any is outside.
template <typename T>
bool termOffset(const ResliceJob& job, const Volume<T>& volume, const std::array<int, 3>& owner,
                int who, const Vec3& step, double t, std::ptrdiff_t& offset) {
    offset = 0;
    for (int a = 0; a < 3; ++a) {
        if (owner[a] != who) {
            continue;
        }
        const double index = job.origin[a] + t * step[a];
        if (index < -0.5 - kInsideTolerance || index > job.dims[a] - 0.5 + kInsideTolerance) {
            return false;
        }
        offset += volume.nearestOffset(a, static_cast<float>(index));
    }
    return true;
}

// The column term of every column along the index axes the columns own, and the span of
// columns inside the image on those axes. The same arithmetic as termOffset, axis by axis
// in one tight loop each: the per-column call cost more than the rest of a small slice.
template <typename T>
Span columnTerms(const ResliceJob& job, const Volume<T>& volume, const std::array<int, 3>& owner,
                 std::vector<std::ptrdiff_t>& offsets) {
    offsets.assign(static_cast<std::size_t>(job.width), 0);
    Span inside{0, job.width};
    for (int a = 0; a < 3; ++a) {
        if (owner[a] != kColumn) {
            continue;
        }
        const double low = -0.5 - kInsideTolerance;
        const double high = job.dims[a] - 0.5 + kInsideTolerance;
        // The index moves monotonically with the column, so the inside columns are one span.
        int first = job.width;
        int last = -1;
        for (int c = 0; c < job.width; ++c) {
            const double index = job.origin[a] + c * job.columnStep[a];
            offsets[c] += volume.nearestOffset(a, static_cast<float>(index));
            if (index >= low && index <= high) {
                first = std::min(first, c);
                last = c;
            }
        }
        inside = intersect(inside, Span{first, last + 1});
    }
    return inside.begin < inside.end ? inside : Span{};
}

std::ptrdiff_t voxelCount(const ResliceJob& job) {
    return std::ptrdiff_t{job.dims[0]} * job.dims[1] * job.dims[2];
}

}  // namespace

ResliceKernel::ResliceKernel(const ResliceJob& job)
    : job_(job), greyRamp_(greyRampOf(job.colours)) {
    if (!slabActive(job_)) {
        job_.halfSamples = 0;
        job_.method = SlabMethod::Off;
    }
    vectorised_ = job_.pixelType == PixelType::Int16 && job_.dims[0] >= 2 &&
                  voxelCount(job_) < std::numeric_limits<std::int32_t>::max() && cpuHasAvx2();
    withPixelType(job_.pixelType, [&](auto typed) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(typed)>>;
        switch (job_.method) {
            case SlabMethod::Maximum:
                return selectRows<T, SlabMethod::Maximum>();
            case SlabMethod::Sum:
                return selectRows<T, SlabMethod::Sum>();
            case SlabMethod::Minimum:
                return selectRows<T, SlabMethod::Minimum>();
            case SlabMethod::Mean:
                return selectRows<T, SlabMethod::Mean>();
            case SlabMethod::Off:
                break;
        }
        return selectRows<T, SlabMethod::Off>();
    });
}

void ResliceKernel::rows(int rowBegin, int rowEnd, unsigned char* bits,
                         std::ptrdiff_t bytesPerLine) const {
    (this->*rows_)(rowBegin, rowEnd, bits, bytesPerLine);
}

template <typename T, SlabMethod M>
void ResliceKernel::selectRows() {
    if (!isSeparable(job_)) {
        rows_ = job_.nearest ? &ResliceKernel::generalRows<T, true, M>
                             : &ResliceKernel::generalRows<T, false, M>;
        return;
    }
    rows_ = &ResliceKernel::separableRows<T, M>;
    const Volume<T> volume(job_);
    for (int a = 0; a < 3; ++a) {
        owner_[a] = job_.columnStep[a] != 0.0 ? kColumn : job_.rowStep[a] != 0.0 ? kRow : kSlab;
    }
    const Span inside = columnTerms(job_, volume, owner_, columnOffsets_);
    columnBegin_ = inside.begin;
    columnEnd_ = inside.end;
    if (vectorised_) {
        columnOffsets32_.assign(columnOffsets_.begin(), columnOffsets_.end());
    }
    widestColumnOffset_ = 0;
    consecutiveColumns_ = columnBegin_ < columnEnd_;
    for (int c = columnBegin_; c < columnEnd_; ++c) {
        widestColumnOffset_ = std::max(widestColumnOffset_, columnOffsets_[c]);
        consecutiveColumns_ = consecutiveColumns_ &&
                              (c == columnBegin_ || columnOffsets_[c] == columnOffsets_[c - 1] + 1);
    }
}

template <typename T, bool kNearest, SlabMethod M>
void ResliceKernel::generalRows(int rowBegin, int rowEnd, unsigned char* bits,
                                std::ptrdiff_t bytesPerLine) const {
    const Volume<T> volume(job_);
    const ColourMap colour(job_.lower, job_.upper, job_.colours, greyRamp_);
    const bool lanes = vectorised_ && !kNearest;
    std::optional<Linear8> linear8;
    if constexpr (std::is_same_v<T, std::int16_t>) {
        if (lanes) {
            linear8.emplace(volume);
        }
    }
    auto sample1For = [&](const Line& line) {
        return [&volume, &line](int c) {
            const float fc = static_cast<float>(c);
            const float x = line.bx + fc * line.sx;
            const float y = line.by + fc * line.sy;
            const float z = line.bz + fc * line.sz;
            return kNearest ? volume.nearest(x, y, z) : volume.linear(x, y, z);
        };
    };
    const int samples = 2 * job_.halfSamples + 1;
    const int tileRows = M == SlabMethod::Off ? 1 : kTileRows;
    Scratch& scratch = scratchFor(job_.width, tileRows);
    std::vector<Line> lines;
    std::vector<Span> spans;
    for (int tile = rowBegin; tile < rowEnd; tile += tileRows) {
        const int tileEnd = std::min(tile + tileRows, rowEnd);
        // Line (r - tile) * samples + k + halfSamples is sample k of row r.
        lines.clear();
        spans.clear();
        for (int r = tile; r < tileEnd; ++r) {
            const Vec3 rowBase = job_.origin + job_.rowStep * r;
            for (int k = -job_.halfSamples; k <= job_.halfSamples; ++k) {
                const Vec3 base = rowBase + job_.slabStep * k;
                lines.emplace_back(base, job_.columnStep);
                spans.push_back(insideColumns(base, job_.columnStep, job_.dims, job_.width));
            }
        }
        auto row = [&](int r) { return bits + r * bytesPerLine; };
        if constexpr (M == SlabMethod::Off) {
            const Line& line = lines.front();
            withPixels(job_.output, colour, row(tile), [&](auto pixels) {
                clearOutside(pixels, spans.front(), job_.width);
                if constexpr (std::is_same_v<T, std::int16_t> && !kNearest) {
                    if (lanes) {
                        writeSpan8(spans.front(), pixels, LinearLine8{*linear8, line},
                                   sample1For(line));
                        return;
                    }
                }
                writeSpan1(spans.front(), pixels, sample1For(line));
            });
        } else {
            for (int r = tile; r < tileEnd; ++r) {
                resetRow(scratch.row(r - tile), job_.width, initialValue<M>());
            }
            // A block of columns goes through every row of the tile before the next block:
            // neighbouring rows read mostly the same voxels, which are then still in cache.
            for (int block = 0; block < job_.width; block += kBlock) {
                const Span blockSpan{block, std::min(block + kBlock, job_.width)};
                for (int r = tile; r < tileEnd; ++r) {
                    const RowAccumulators row = scratch.row(r - tile);
                    for (int k = 0; k < samples; ++k) {
                        const std::size_t at = static_cast<std::size_t>((r - tile) * samples + k);
                        const Span span = intersect(spans[at], blockSpan);
                        if (span.begin >= span.end) {
                            continue;
                        }
                        const Line& line = lines[at];
                        if constexpr (std::is_same_v<T, std::int16_t> && !kNearest) {
                            if (lanes) {
                                accumulateSpan8<M>(span, row, LinearLine8{*linear8, line},
                                                   sample1For(line));
                                continue;
                            }
                        }
                        accumulateSpan1<M>(span, row, sample1For(line));
                    }
                }
            }
            for (int r = tile; r < tileEnd; ++r) {
                withPixels(job_.output, colour, row(r), [&](auto pixels) {
                    finishRow<M>(scratch.row(r - tile), job_.width, pixels, vectorised_);
                });
            }
        }
    }
}

template <typename T, SlabMethod M>
void ResliceKernel::separableRows(int rowBegin, int rowEnd, unsigned char* bits,
                                  std::ptrdiff_t bytesPerLine) const {
    const Volume<T> volume(job_);
    const ColourMap colour(job_.lower, job_.upper, job_.colours, greyRamp_);
    const Span columns{columnBegin_, columnEnd_};
    const std::ptrdiff_t* offsets = columnOffsets_.data();
    const std::ptrdiff_t lastVoxel = voxelCount(job_) - 1;
    const RowAccumulators scratch = scratchFor(job_.width, 1).row(0);
    for (int r = rowBegin; r < rowEnd; ++r) {
        unsigned char* row = bits + r * bytesPerLine;
        std::ptrdiff_t rowOffset = 0;
        const bool rowInside = columns.begin < columns.end &&
                               termOffset(job_, volume, owner_, kRow, job_.rowStep, r, rowOffset);
        // One line of voxels: returns false when it lies outside the image.
        auto withLine = [&](int k, auto&& use) {
            std::ptrdiff_t slabOffset = 0;
            if (!rowInside ||
                !termOffset(job_, volume, owner_, kSlab, job_.slabStep, k, slabOffset)) {
                return;
            }
            const T* line = volume.voxels + rowOffset + slabOffset;
            auto sample1 = [line, offsets](int c) { return static_cast<float>(line[offsets[c]]); };
            const bool lanes =
                vectorised_ && rowOffset + slabOffset + widestColumnOffset_ < lastVoxel;
            use(line, sample1, lanes);
        };
        if constexpr (M == SlabMethod::Off) {
            withPixels(job_.output, colour, row, [&](auto pixels) {
                bool sampled = false;
                withLine(0, [&](const T* line, auto sample1, bool lanes) {
                    sampled = true;
                    if constexpr (std::is_same_v<T, std::int16_t>) {
                        if (lanes) {
                            const std::int32_t* offsets32 = columnOffsets32_.data();
                            writeSpan8(columns, pixels,
                                       GatheredLine8{line, offsets32, consecutiveColumns_},
                                       sample1);
                            return;
                        }
                    }
                    writeSpan1(columns, pixels, sample1);
                });
                clearOutside(pixels, sampled ? columns : Span{}, job_.width);
            });
        } else {
            resetRow(scratch, job_.width, initialValue<M>());
            for (int k = -job_.halfSamples; k <= job_.halfSamples; ++k) {
                withLine(k, [&](const T* line, auto sample1, bool lanes) {
                    if constexpr (std::is_same_v<T, std::int16_t>) {
                        if (lanes) {
                            const std::int32_t* offsets32 = columnOffsets32_.data();
                            accumulateSpan8<M>(columns, scratch,
                                               GatheredLine8{line, offsets32, consecutiveColumns_},
                                               sample1);
                            return;
                        }
                    }
                    accumulateSpan1<M>(columns, scratch, sample1);
                });
            }
            withPixels(job_.output, colour, row, [&](auto pixels) {
                finishRow<M>(scratch, job_.width, pixels, vectorised_);
            });
        }
    }
}

}  // namespace velk::img
