#pragma once

#include "imaging/DataNode.h"
#include "imaging/Image.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace velk::img::test {

// A small int16 volume turned 30 degrees about z, with anisotropic spacing and a ramp of
// values: voxel (i, j, k) holds 100 * i + 10 * j + k.
inline ImagePtr rampVolume(int depth = 10) {
    const ImageGeometry::Dims dims{20, 16, depth};
    const double a = std::numbers::pi / 6.0;
    const Mat3 direction{Vec3{std::cos(a), std::sin(a), 0}, Vec3{-std::sin(a), std::cos(a), 0},
                         Vec3{0, 0, 1}};
    const ImageGeometry geometry(Vec3{10, -5, 3}, direction, Vec3{0.5, 0.8, 1.2}, dims);
    auto voxels =
        std::make_shared<std::vector<std::byte>>(Image::expectedBytes(PixelType::Int16, dims));
    auto* values = reinterpret_cast<std::int16_t*>(voxels->data());
    for (int k = 0; k < dims[2]; ++k) {
        for (int j = 0; j < dims[1]; ++j) {
            for (int i = 0; i < dims[0]; ++i) {
                *values++ = static_cast<std::int16_t>(100 * i + 10 * j + k);
            }
        }
    }
    return std::make_shared<const Image>(PixelType::Int16, geometry, std::move(voxels));
}

// A node with the volume-rendering properties the 3D panel writes for a shown volume.
inline DataNodePtr volumeNode(ImagePtr image) {
    auto node = std::make_shared<DataNode>("image");
    node->setImage(std::move(image));
    node->setProperty("volumerendering", true);
    node->setProperty("volumerendering.blendmode", 0);
    node->setProperty("volumerendering.ambient", 0.25f);
    node->setProperty("volumerendering.diffuse", 0.65f);
    node->setProperty("volumerendering.specular", 0.25f);
    node->setProperty("volumerendering.specular.power", 18.0f);
    return node;
}

}  // namespace velk::img::test
