#pragma once

#include "imaging/core/Image.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velk::img {

// The eight voxels of the cell around a point and its interpolated value; on demand the
// gradient there: central differences at the cell's corners (from the voxels around the
// cell), interpolated like the value, so that shading turns smoothly from cell to cell.
template <typename T>
class VolumeCellSampler {
public:
    explicit VolumeCellSampler(const Image& image)
        : voxels_(image.voxels<T>()), dims_(image.dims()) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            lastCell_[axis] = std::max(0, dims_[axis] - 2);
        }
        const std::ptrdiff_t row = dims_[0];
        const std::ptrdiff_t slice = row * dims_[1];
        // A single voxel thick axis interpolates between the voxel and itself.
        stride_ = {dims_[0] > 1 ? 1 : 0, dims_[1] > 1 ? row : 0, dims_[2] > 1 ? slice : 0};
        row_ = row;
        slice_ = slice;
        for (int corner = 0; corner < 8; ++corner) {
            corner_[static_cast<std::size_t>(corner)] = ((corner & 1) != 0 ? stride_[0] : 0) +
                                                        ((corner & 2) != 0 ? stride_[1] : 0) +
                                                        ((corner & 4) != 0 ? stride_[2] : 0);
        }
    }

    // Finds the cell of p; its block is known from here on, its voxels are not read yet.
    void locate(float px, float py, float pz) {
        cell_ = {std::clamp(static_cast<int>(px), 0, lastCell_[0]),
                 std::clamp(static_cast<int>(py), 0, lastCell_[1]),
                 std::clamp(static_cast<int>(pz), 0, lastCell_[2])};
        f_ = {px - static_cast<float>(cell_[0]), py - static_cast<float>(cell_[1]),
              pz - static_cast<float>(cell_[2])};
    }

    // Reads the cell located last (unless it was the cell read before: a ray takes a few
    // samples in each); returns the value at its point.
    float load() {
        const T* base = voxels_ + cell_[0] + cell_[1] * row_ + cell_[2] * slice_;
        if (base != base_) {
            base_ = base;
            differencesFresh_ = false;
            for (std::size_t corner = 0; corner < 8; ++corner) {
                v_[corner] = static_cast<float>(base_[corner_[corner]]);
            }
        }
        return interpolate(v_);
    }

    struct Gradient {
        std::array<float, 3> g{};  // index space
        // How much of the point's light its corners carry: those in flat voxels have no
        // direction to be lit from and stay dark, as in VTK's CPU ray cast, which shades the
        // corners and interpolates their colours.
        float lit = 0.0f;
    };

    // The gradient at the point last loaded.
    Gradient gradient() {
        if (!differencesFresh_) {
            findDifferences();
        }
        Gradient result;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            result.g[axis] = interpolate(differences_[axis]);
        }
        result.lit = interpolate(directed_);
        return result;
    }

    int i() const { return cell_[0]; }
    int j() const { return cell_[1]; }
    int k() const { return cell_[2]; }

private:
    // The central differences at the corners of the cell read last, one-sided where the cell
    // touches the volume's faces.
    void findDifferences() {
        directed_ = {};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const auto bit = std::size_t{1} << axis;
            const std::ptrdiff_t stride = stride_[axis];
            const bool hasBefore = stride != 0 && cell_[axis] > 0;
            const bool hasAfter = stride != 0 && cell_[axis] + 2 < dims_[axis];
            const std::ptrdiff_t before = hasBefore ? -stride : 0;
            const std::ptrdiff_t after = hasAfter ? stride : 0;
            const float beforeWeight = hasBefore ? 0.5f : 1.0f;
            const float afterWeight = hasAfter ? 0.5f : 1.0f;
            std::array<float, 8>& d = differences_[axis];
            for (std::size_t corner = 0; corner < 8; ++corner) {
                if ((corner & bit) != 0) {
                    continue;
                }
                const std::size_t upper = corner | bit;
                d[corner] = (v_[upper] - static_cast<float>(base_[corner_[corner] + before])) *
                            beforeWeight;
                d[upper] =
                    (static_cast<float>(base_[corner_[upper] + after]) - v_[corner]) * afterWeight;
            }
            for (std::size_t corner = 0; corner < 8; ++corner) {
                directed_[corner] = d[corner] != 0.0f ? 1.0f : directed_[corner];
            }
        }
        differencesFresh_ = true;
    }

    float interpolate(const std::array<float, 8>& c) const {
        const float x00 = c[0] + f_[0] * (c[1] - c[0]);
        const float x10 = c[2] + f_[0] * (c[3] - c[2]);
        const float x01 = c[4] + f_[0] * (c[5] - c[4]);
        const float x11 = c[6] + f_[0] * (c[7] - c[6]);
        const float y0 = x00 + f_[1] * (x10 - x00);
        const float y1 = x01 + f_[1] * (x11 - x01);
        return y0 + f_[2] * (y1 - y0);
    }

    const T* voxels_;
    ImageGeometry::Dims dims_;
    std::array<int, 3> lastCell_{};
    std::array<std::ptrdiff_t, 3> stride_{};
    std::ptrdiff_t row_ = 0;
    std::ptrdiff_t slice_ = 0;
    // Offsets of the cell's corners, corner bit 0 along x, bit 1 along y, bit 2 along z.
    std::array<std::ptrdiff_t, 8> corner_{};
    std::array<int, 3> cell_{};
    std::array<float, 3> f_{};
    const T* base_ = nullptr;
    std::array<float, 8> v_{};
    bool differencesFresh_ = false;
    std::array<std::array<float, 8>, 3> differences_{};
    // 1 at the corners with some difference: those have a direction to be lit from.
    std::array<float, 8> directed_{};
};

}  // namespace velk::img
