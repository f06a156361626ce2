/*
 * Paints frames on the CPU, handing tiles of the picture to a pool of threads. Before the rays
 * start, prepare() refreshes what they read, each part only when its own source changed: the block
 * grid with the image, the transfer tables with the property's contents or the sample distance,
 * the specular powers with the exponent. The tiles do not overlap, so no two tasks are given the
 * same pixel. While the camera moves, render() trades detail for speed with fewer rays and longer
 * steps.
 */
#include "imaging/volume3d/VolumeRayCaster.h"

#include "imaging/volume3d/VolumeBlockGrid.h"
#include "imaging/volume3d/VolumeRayGeometry.h"
#include "imaging/volume3d/VolumeRayMarch.h"
#include "imaging/volume3d/VolumeTransferTables.h"

#include <vtkColorTransferFunction.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace velk::img {

namespace {

constexpr int kSpecularTableSize = 1024;
constexpr int kTileSize = 16;

// A function's nodes, Width numbers each: 4 for a piecewise function, 6 for a colour one.
template <int Width, typename Function>
void appendNodes(std::vector<double>& key, Function* function) {
    // The count leads, so the numbers of one function cannot pass for those of the next; -1 tells
    // a missing function from an empty one. A piecewise function of 2 nodes adds 1 + 2 * 4 = 9
    // numbers.
    key.push_back(function != nullptr ? function->GetSize() : -1);
    double node[Width];
    for (int i = 0; function != nullptr && i < function->GetSize(); ++i) {
        function->GetNodeValue(i, node);
        key.insert(key.end(), node, node + Width);
    }
}

// Everything the tables are made of: each frame's request holds a fresh copy of the
// property, so its contents, not its identity, tell whether they changed.
std::vector<double> tablesKeyOf(vtkVolumeProperty& property, double sampleDistance) {
    std::vector<double> key{sampleDistance, property.GetScalarOpacityUnitDistance(0),
                            static_cast<double>(property.GetDisableGradientOpacity(0))};
    appendNodes<6>(key, property.GetRGBTransferFunction(0));
    appendNodes<4>(key, property.GetScalarOpacity(0));
    appendNodes<4>(key, property.GetGradientOpacity(0));
    return key;
}

double meanSpacing(const Image& image) {
    const Vec3& spacing = image.geometry().spacing();
    return (spacing.x + spacing.y + spacing.z) / 3.0;
}

std::array<float, 3> toFloats(const std::array<double, 3>& colour) {
    return {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
            static_cast<float>(colour[2])};
}

}  // namespace

// One worker fewer than the hardware threads: 8 give 7. hardware_concurrency() may return 0 when
// it cannot tell, and max turns the resulting -1 into 0.
VolumeRayCaster::VolumeRayCaster()
    : pool_(std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1)) {}

VolumeRayCaster::~VolumeRayCaster() = default;

// Needs image_ and the request's property to be set, which render() checks first.
void VolumeRayCaster::prepare(const VolumeFrameRequest& request, double sampleDistance) {
    if (!grid_) {
        grid_ = std::make_unique<VolumeBlockGrid>(*image_, pool_);
        // The key says nothing of the image, yet the tables depend on its pixel type and range,
        // and visibleBlocks_ on the grid. A real key is never empty, so clearing it forces both to
        // be rebuilt.
        tablesKey_.clear();
    }
    // One set of tables is kept, so each switch between moving and resting, which changes the
    // sample distance, rebuilds it.
    std::vector<double> key = tablesKeyOf(*request.property, sampleDistance);
    if (key != tablesKey_) {
        tablesKey_ = std::move(key);
        tables_ = std::make_unique<VolumeTransferTables>(*request.property, image_->pixelType(),
                                                         image_->scalarRange(), sampleDistance);
        visibleBlocks_ = grid_->visibleBlocks(*tables_);
    }
    const double power = request.property->GetSpecularPower(0);
    if (specularPowers_.empty() || power != specularPower_) {
        specularPower_ = power;
        specularPowers_.resize(kSpecularTableSize);
        // Entry i holds (i / 1023)^power, with both ends of 0 to 1 included: at power 2, entry 512
        // is about 0.25.
        for (int i = 0; i < kSpecularTableSize; ++i) {
            specularPowers_[static_cast<std::size_t>(i)] = static_cast<float>(
                std::pow(static_cast<double>(i) / (kSpecularTableSize - 1), power));
        }
    }
}

QImage VolumeRayCaster::render(const VolumeFrameRequest& request) {
    if (request.size.isEmpty()) {
        return {};
    }
    const bool moving = !isAtRest(request.desiredUpdateRate);
    // Half the size each way, about a quarter of the rays: 801 by 601 becomes 401 by 301. The
    // added 1 keeps a side of one pixel from vanishing.
    const QSize size = moving ? (request.size + QSize(1, 1)) / 2 : request.size;
    // The pixels start out undefined, so the tiles have to cover the whole picture, even when no
    // volume is drawn.
    QImage picture(size, QImage::Format_RGB32);
    if (request.image != image_) {
        // A request without the image lets go of it.
        image_ = request.image;
        grid_.reset();
    }

    RayMarchSetup setup;
    setup.backgroundBottom = toFloats(request.background);
    setup.backgroundTop = toFloats(request.background2);
    // If any of these is missing, geometry stays null and the tiles get only the background
    // colours to work with.
    const bool drawsVolume = request.volumeVisible && request.image && request.camera &&
                             request.property && request.placement;
    std::unique_ptr<VolumeRayGeometry> geometry;
    if (drawsVolume) {
        // For spacings of 0.5, 0.5 and 2 the mean is 1, so steps are 1 long while moving and 0.5
        // at rest.
        const double sampleDistance = meanSpacing(*request.image) / (moving ? 1.0 : 2.0);
        prepare(request, sampleDistance);
        vtkVolumeProperty& property = *request.property;
        setup.image = image_.get();
        setup.tables = tables_.get();
        setup.grid = grid_.get();
        setup.visibleBlocks = visibleBlocks_.data();
        // A mode outside the range goes to its nearer end: 5 is passed on as 3.
        setup.blendMode = std::clamp(request.blendMode, 0, 3);
        setup.shade = property.GetShade(0) != 0;
        setup.ambient = static_cast<float>(property.GetAmbient(0));
        setup.diffuse = static_cast<float>(property.GetDiffuse(0));
        setup.specular = static_cast<float>(property.GetSpecular(0));
        setup.specularPowers = &specularPowers_;
        setup.sampleDistance = static_cast<float>(sampleDistance);
        // Built for the reduced size, not request.size, so that the rays match the pixels of
        // picture.
        geometry = std::make_unique<VolumeRayGeometry>(*request.camera, *request.placement, *image_,
                                                       size.width(), size.height());
    }
    // Taken once: the threads write into the buffer and never touch the image.
    const RayMarchPicture pixels{reinterpret_cast<std::uint32_t*>(picture.bits()),
                                 picture.bytesPerLine() / 4, picture.height()};
    // Tiles rather than rows: neighbouring rays in both directions read the same voxels
    // while those are still in the cache.
    const int across = (size.width() + kTileSize - 1) / kTileSize;
    // Both counts round up: 1000 by 500 pixels make 63 by 32 tiles. Index 64 is then column 1, row
    // 1, starting at (16, 16).
    const int down = (size.height() + kTileSize - 1) / kTileSize;
    pool_.run(across * down, [&](int index) {
        const QRect tile(index % across * kTileSize, index / across * kTileSize, kTileSize,
                         kTileSize);
        // Tiles at the right and bottom edges may hang over: at width 1000 the last column starts
        // at 992 and is cut to 8 pixels.
        marchTile(setup, geometry.get(), tile.intersected(picture.rect()), pixels);
    });
    // Callers get the size they asked for in either case.
    if (moving) {
        return picture.scaled(request.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}

}  // namespace velk::img
