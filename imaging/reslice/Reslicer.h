#pragma once

#include "imaging/core/Camera2D.h"
#include "imaging/core/Image.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/LookupTable.h"
#include "imaging/core/PlaneGeometry.h"
#include "imaging/reslice/PendingReslice.h"
#include "imaging/reslice/ResliceKernel.h"
#include "imaging/reslice/ScalarSlice.h"

#include <QImage>
#include <QSize>

namespace velk::img {

// What one view shows of an image: the plane, the camera on it, the picture size in device
// pixels, the thick slab (samples P + k * s * n for k = -halfSamples .. halfSamples, with s
// the image's spacing along the normal), the level window, the table and the interpolation.
struct ResliceRequest {
    const Image* image = nullptr;
    PlaneGeometry plane;
    Camera2D camera;
    QSize size;
    SlabMethod slabMethod = SlabMethod::Off;
    int slabHalfSamples = 0;
    LevelWindow levelWindow;
    LookupTable lookupTable;
    Interpolation interpolation = Interpolation::Nearest;
};

// Resamples an image on a plane into an ARGB32 (premultiplied) picture: top row = top of the
// display. Pixels with no sample inside the image stay transparent.
class Reslicer {
public:
    // Samples and colours in one pass. recycled, when it has the request's size and format
    // and nobody else shares it, is written over instead of allocating a new picture.
    static QImage reslice(const ResliceRequest& request, QImage recycled = {});
    // The same picture, made on the reslice threads while the caller goes on: take() it from
    // the handle. request.image must live until then.
    static PendingReslice startReslice(const ResliceRequest& request, QImage recycled = {});

    // The same picture in two steps, for a view that keeps the values to recolour them after
    // a change of level window or table: colour(sample(request), level window, table) equals
    // reslice(request) pixel for pixel. sample ignores the request's level window and table;
    // both reuse what they are given when it has the right size.
    static ScalarSlice sample(const ResliceRequest& request, ScalarSlice recycled = {});
    static QImage colour(const ScalarSlice& slice, const LevelWindow& levelWindow,
                         const LookupTable& lookupTable, QImage recycled = {});

    // Whether two requests take the same samples (image, plane, camera, size, slab and
    // interpolation), so that the values of one, coloured with the other's level window and
    // table, are the other's picture.
    static bool samplesAlike(const ResliceRequest& a, const ResliceRequest& b);

    // Nearest on planes whose axes run along the image's axes (voxels map one to one),
    // trilinear on oblique ones.
    static Interpolation interpolationFor(const ImageGeometry& geometry,
                                          const PlaneGeometry& plane);

    // The job the row kernels run for a request; exposed for the benchmark and the tests.
    static ResliceJob jobFor(const ResliceRequest& request);
};

}  // namespace velk::img
