#pragma once

#include "imaging/core/Image.h"
#include "imaging/core/WorkerPool.h"
#include "imaging/volume3d/VolumeFrameRequest.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace velk::img {

class VolumeBlockGrid;
class VolumeTransferTables;

// Draws frames of the 3D view on the CPU, where GL is a software one: rays through the shared
// voxels on every core, shaded with gradients taken from the voxels around each sample, so
// that nothing the size of the volume is kept beside it. At rest it samples every half voxel;
// while the camera turns (a high desired update rate) it draws a quarter of the pixels at
// twice the step and scales the picture up.
class VolumeRayCaster {
public:
    VolumeRayCaster();
    ~VolumeRayCaster();
    VolumeRayCaster(const VolumeRayCaster&) = delete;
    VolumeRayCaster& operator=(const VolumeRayCaster&) = delete;

    // The request's picture, top row first.
    QImage render(const VolumeFrameRequest& request);

private:
    void prepare(const VolumeFrameRequest& request, double sampleDistance);

    // A pool of its own: a frame takes tens of milliseconds, which the reslices of the 2D
    // views must not wait for.
    WorkerPool pool_;
    ImagePtr image_;
    std::unique_ptr<VolumeBlockGrid> grid_;
    std::vector<double> tablesKey_;
    std::unique_ptr<VolumeTransferTables> tables_;
    std::vector<std::uint8_t> visibleBlocks_;
    double specularPower_ = 0.0;
    std::vector<float> specularPowers_;
};

}  // namespace velk::img
