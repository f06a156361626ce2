/*
 * Builds images and image nodes for the display tests from a function of the voxel index, so that
 * a test can work out the expected value of a voxel.
 */
#pragma once

#include "imaging/core/DataNode.h"
#include "imaging/core/Image.h"
#include "imaging/core/ImageGeometry.h"
#include "reslice_fixtures.h"

#include <functional>
#include <memory>
#include <optional>

namespace velk::test {

// An image whose voxel (i,j,k) holds value(i,j,k), with the display window of its file if any.
inline img::ImagePtr MakeDisplayImage(const img::ImageGeometry& geometry,
                                      const std::function<double(int, int, int)>& value,
                                      std::optional<img::VoiWindow> voi = std::nullopt,
                                      img::PixelType type = img::PixelType::Int16) {
    // MakeImage is given no display window, so a second image is built around the first one's
    // voxels to add it.
    const img::ImagePtr plain = img::test::MakeImage(type, geometry, value);
    return std::make_shared<const img::Image>(type, geometry, plain->sharedVoxels(),
                                              plain->byteCount(), voi);
}

inline img::DataNodePtr MakeImageNode(img::ImagePtr image) {
    auto node = std::make_shared<img::DataNode>("image");
    node->setImage(std::move(image));
    return node;
}

}  // namespace velk::test
