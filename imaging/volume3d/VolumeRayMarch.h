#pragma once

#include "imaging/core/Image.h"

#include <array>
#include <cstdint>
#include <vector>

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

// The pixels a frame is drawn into: 0xffRRGGBB, top row first.
struct RayMarchPicture {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t pixelsPerLine = 0;
    int height = 0;
};

// Draws the pixels of tile in picture (the geometry's size): each pixel its ray through the
// volume blended as setup says, over the background; without geometry (or image) the
// background alone. Tiles may be drawn on several threads at once.
void marchTile(const RayMarchSetup& setup, const VolumeRayGeometry* geometry, const QRect& tile,
               const RayMarchPicture& picture);

}  // namespace velk::img
