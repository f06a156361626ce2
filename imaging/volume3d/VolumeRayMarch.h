#pragma once

#include "imaging/core/Image.h"

#include <array>
#include <cstdint>
#include <vector>

class QImage;
class QRect;

namespace velk::img {

class VolumeBlockGrid;
class VolumeRayGeometry;
class VolumeTransferTables;

// What every ray of a frame shares.
struct RayMarchSetup {
    const Image* image = nullptr;
    const VolumeTransferTables* tables = nullptr;
    const VolumeBlockGrid* grid = nullptr;
    // One byte a block of grid: whether compositing must look inside it.
    const std::uint8_t* visibleBlocks = nullptr;
    int blendMode = 0;  // composite, maximum, minimum, average intensity
    bool shade = false;
    float ambient = 0.0f;
    float diffuse = 0.0f;
    float specular = 0.0f;
    // cos^power at cos = i / (size - 1): the specular highlight without a pow per sample.
    const std::vector<float>* specularPowers = nullptr;
    float sampleDistance = 1.0f;  // millimetres
    // Where the rays miss or show through: bottom row and top row colours of a gradient.
    std::array<float, 3> backgroundBottom{};
    std::array<float, 3> backgroundTop{};
};

// Draws the pixels of tile in picture (RGB32, the geometry's size): each pixel its ray
// through the volume blended as setup says, over the background; without geometry (or
// image) the background alone.
void marchTile(const RayMarchSetup& setup, const VolumeRayGeometry* geometry, const QRect& tile,
               QImage& picture);

}  // namespace velk::img
