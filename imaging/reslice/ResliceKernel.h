#pragma once

#include "imaging/core/PixelType.h"
#include "imaging/core/Vec3.h"

#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk::img {

// How the samples of a thick slab combine; the numbers are the slab method ids of the
// plane node's "reslice.thickslices" property.
enum class SlabMethod { Off = 0, Maximum = 1, Sum = 2, Minimum = 4, Mean = 5 };

// What the row loops write: ARGB32 (premultiplied) colours, or one float per pixel with the
// sampled or combined value before the level window and the table (NaN where nothing was
// sampled), so that the picture can be coloured again without sampling again.
enum class ResliceOutput { Colours, Values };

// One reslice in index space: everything the row loops need, with no geometry left to
// evaluate per pixel.
struct ResliceJob {
    const void* voxels = nullptr;
    PixelType pixelType = PixelType::Int16;
    std::array<int, 3> dims{1, 1, 1};
    int width = 0;
    int height = 0;
    // Continuous index of the centre of the top-left output pixel, and its change per
    // column to the right, per row downwards and per slab sample along the normal.
    Vec3 origin;
    Vec3 columnStep;
    Vec3 rowStep;
    Vec3 slabStep;
    int halfSamples = 0;
    SlabMethod method = SlabMethod::Off;
    bool nearest = false;
    // Level window, then the table: a value shows colours[round(normalised * 255)], with
    // normalised 0 at or below lower and 1 at or above upper.
    double lower = 0.0;
    double upper = 1.0;
    std::array<QRgb, 256> colours{};
    ResliceOutput output = ResliceOutput::Colours;
};

// The row loops of one job, with what every row shares worked out once. rows() may run on
// several threads at once.
class ResliceKernel {
public:
    explicit ResliceKernel(const ResliceJob& job);

    // Writes rows [rowBegin, rowEnd) of the picture whose first row starts at bits, in the
    // job's output: pixels without any sample inside the image become transparent (NaN).
    void rows(int rowBegin, int rowEnd, unsigned char* bits, std::ptrdiff_t bytesPerLine) const;

private:
    using RowsFunction = void (ResliceKernel::*)(int, int, unsigned char*, std::ptrdiff_t) const;

    template <typename T, SlabMethod M>
    void selectRows();
    template <typename T, bool kNearest, SlabMethod M>
    void generalRows(int rowBegin, int rowEnd, unsigned char* bits,
                     std::ptrdiff_t bytesPerLine) const;
    template <typename T, SlabMethod M>
    void separableRows(int rowBegin, int rowEnd, unsigned char* bits,
                       std::ptrdiff_t bytesPerLine) const;

    ResliceJob job_;
    int greyRamp_ = 0;
    // int16 voxels on a machine with AVX2 take the eight-lane loops.
    bool vectorised_ = false;
    // Separable jobs: the voxel offset of each column's term, the columns inside the image,
    // and which index axes the row and slab terms move.
    std::vector<std::ptrdiff_t> columnOffsets_;
    std::vector<std::int32_t> columnOffsets32_;
    std::ptrdiff_t widestColumnOffset_ = 0;
    bool consecutiveColumns_ = false;
    int columnBegin_ = 0;
    int columnEnd_ = 0;
    std::array<int, 3> owner_{};
    RowsFunction rows_ = nullptr;
};

}  // namespace velk::img
