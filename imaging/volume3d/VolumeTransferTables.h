#pragma once

#include "imaging/core/PixelType.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class vtkVolumeProperty;

namespace velk::img {

// A volume property's functions sampled once into tables, so that a ray's sample costs a
// lookup: colour and opacity by scalar (one entry per value of 8- and 16-bit voxels, 64 K
// entries over the scalar range otherwise), opacity by gradient magnitude, and the opacity
// corrected for the step between samples.
class VolumeTransferTables {
public:
    struct Rgba {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
    };

    // sampleDistance: the step between a ray's samples in millimetres, against which the
    // scalar opacity (given per unit distance of the property) is corrected.
    VolumeTransferTables(const vtkVolumeProperty& property, PixelType type,
                         std::pair<double, double> scalarRange, double sampleDistance);

    // The table entry of a scalar value; values outside the table's span clamp to its ends.
    int indexOf(float value) const {
        const float position = (value - offset_) * scale_ + 0.5f;
        if (!(position > 0.0f)) {
            return 0;
        }
        return position >= static_cast<float>(last_) ? last_ : static_cast<int>(position);
    }
    // Colour and opacity as the property gives them, for one value drawn on its own.
    const Rgba& plain(int index) const { return plain_[static_cast<std::size_t>(index)]; }
    // Colour and the opacity of one step of compositing.
    const Rgba& step(int index) const { return step_[static_cast<std::size_t>(index)]; }
    // Whether some value of [low, high] has any opacity.
    bool anyOpaqueBetween(float low, float high) const;

    // False when every gradient is fully opaque: then the gradient is only for shading.
    bool hasGradientOpacity() const { return hasGradientOpacity_; }
    // Gradient opacity at a gradient magnitude in scalar units per millimetre.
    float gradientOpacity(float magnitude) const {
        const float position = magnitude * gradientScale_;
        const std::size_t index = position >= static_cast<float>(gradientOpacity_.size() - 1)
                                      ? gradientOpacity_.size() - 1
                                      : static_cast<std::size_t>(position);
        return gradientOpacity_[index];
    }

private:
    float offset_ = 0.0f;
    float scale_ = 1.0f;
    int last_ = 0;
    std::vector<Rgba> plain_;
    std::vector<Rgba> step_;
    // opaqueBefore_[i]: how many of the first i entries have opacity.
    std::vector<std::uint32_t> opaqueBefore_;
    bool hasGradientOpacity_ = false;
    float gradientScale_ = 0.0f;
    std::vector<float> gradientOpacity_;
};

}  // namespace velk::img
