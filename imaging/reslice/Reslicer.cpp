/*
 * Turns a reslice request into a coloured picture, or into raw values that can be coloured later.
 * jobFor reduces image, plane and camera to an origin and steps in index space, and runJob hands
 * that job to one kernel whose rows are spread over the worker bands. reslice samples and colours
 * in one pass, while sample followed by colour splits the two, so a new level window or table
 * needs no new sampling. startReslice only prepares the job and its target picture. Pictures and
 * slices passed in as recycled lend their storage to the result where possible.
 */
#include "imaging/reslice/Reslicer.h"

#include "imaging/core/WorkerPool.h"
#include "imaging/reslice/ResliceColourMap.h"
#include "imaging/reslice/RowBands.h"
#include "imaging/reslice/SliceColouring.h"

#include <limits>

#include <algorithm>
#include <cmath>

namespace velk::img {

namespace {

constexpr double kAxisTolerance = 1e-9;

// A unit vector has a component of magnitude 1 only when it lies along an axis, in either sense.
// The tolerance is on the cosine, so it admits a tilt of about 4.5e-5 radians.
bool alongIndexAxis(const ImageGeometry& geometry, const Vec3& direction) {
    const Vec3 inImage = geometry.direction().transposed() * unit(direction);
    const double largest =
        std::max({std::abs(inImage.x), std::abs(inImage.y), std::abs(inImage.z)});
    return largest > 1.0 - kAxisTolerance;
}

// Index steps that rounding left a hair off zero are zero: they let the kernel see that a
// plane runs along the index axes.
Vec3 snapped(Vec3 step) {
    // The threshold is relative to the largest component, so it works for any zoom: with a step of
    // (0.5, 3e-17, 0) the limit is 5e-10 and the second component becomes exactly 0.
    const double largest = std::max({std::abs(step.x), std::abs(step.y), std::abs(step.z)});
    for (int a = 0; a < 3; ++a) {
        if (std::abs(step[a]) <= largest * kAxisTolerance) {
            step[a] = 0.0;
        }
    }
    return step;
}

// The pixels are not cleared here: they are left over or uninitialised, so the caller has to write
// each one. A picture still shared with another QImage is replaced, because writing to it would
// first copy all its pixels.
QImage transparentPicture(const QSize& size, QImage recycled) {
    if (recycled.size() != size || recycled.format() != QImage::Format_ARGB32_Premultiplied ||
        !recycled.isDetached()) {
        recycled = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    return recycled;
}

// A table's 256 colours depend on its type alone; working them out on every reslice cost
// more than a small axis-aligned slice takes to fill.
const std::array<QRgb, 256>& coloursOf(const LookupTable& table) {
    // Built once, on first use, and indexed by the enum's own value, so the two types must keep
    // the values 0 and 1.
    static const auto tables = [] {
        std::array<std::array<QRgb, 256>, 2> all{};
        for (const LookupTableType type :
             {LookupTableType::Grayscale, LookupTableType::InverseGrayscale}) {
            const LookupTable typed(type);
            for (int grey = 0; grey < 256; ++grey) {
                const int shown = typed.greyAt(grey / 255.0);
                all[static_cast<std::size_t>(type)][grey] = qRgb(shown, shown, shown);
            }
        }
        return all;
    }();
    return tables[static_cast<std::size_t>(table.type())];
}

std::size_t pixelCount(const QSize& size) {
    // Widened before multiplying, so that a large size can't overflow int.
    return static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
}

// Runs rows(begin, end) over the bands of [0, height) on the reslice threads.
template <typename Rows>
void inBands(int height, const Rows& rows) {
    WorkerPool& pool = WorkerPool::instance();
    const RowBands bands = RowBands::of(height, pool);
    // The lambda refers to locals of this call, so run may return only after the last band has
    // finished.
    pool.run(bands.count, [&](int band) { rows(bands.firstRow(band), bands.endRow(band)); });
}

bool slabActive(const ResliceRequest& request) {
    return request.slabMethod != SlabMethod::Off && request.slabHalfSamples > 0;
}

bool camerasAlike(const Camera2D& a, const Camera2D& b) {
    return a.viewportWidth() == b.viewportWidth() && a.viewportHeight() == b.viewportHeight() &&
           a.centre() == b.centre() && a.zoom() == b.zoom();
}

// One const kernel serves all bands; each band writes only its own rows, so they need no lock.
void runJob(const ResliceJob& job, unsigned char* bits, std::ptrdiff_t bytesPerLine) {
    const ResliceKernel kernel(job);
    inBands(job.height,
            [&](int rowBegin, int rowEnd) { kernel.rows(rowBegin, rowEnd, bits, bytesPerLine); });
}

}  // namespace

// Level window and table are left out on purpose: they change the colours, not the samples. The
// image is compared by pointer, not by its voxels.
bool Reslicer::samplesAlike(const ResliceRequest& a, const ResliceRequest& b) {
    const bool slab = slabActive(a);
    return a.image == b.image && a.size == b.size && a.plane == b.plane &&
           camerasAlike(a.camera, b.camera) && a.interpolation == b.interpolation &&
           slab == slabActive(b) &&
           (!slab || (a.slabMethod == b.slabMethod && a.slabHalfSamples == b.slabHalfSamples));
}

Interpolation Reslicer::interpolationFor(const ImageGeometry& geometry,
                                         const PlaneGeometry& plane) {
    return alongIndexAxis(geometry, plane.u()) && alongIndexAxis(geometry, plane.v())
               ? Interpolation::Nearest
               : Interpolation::Linear;
}

ResliceJob Reslicer::jobFor(const ResliceRequest& request) {
    const Image& image = *request.image;
    const ImageGeometry& geometry = image.geometry();
    const int height = request.size.height();
    // Display y grows upwards from the bottom edge; picture rows grow downwards.
    auto worldAt = [&](double column, double row) {
        // The halves address pixel centres: with height 4, row 0 lies at y 3.5 and row 3 at y 0.5.
        return request.camera.displayToWorld({column + 0.5, height - row - 0.5}, request.plane);
    };
    auto indexStep = [&](const Vec3& worldStep) {
        // worldToIndex maps points, not directions; stepping from the geometry's origin, which has
        // index zero, leaves just the step.
        return snapped(geometry.worldToIndex(geometry.origin() + worldStep));
    };
    const Vec3 topLeft = worldAt(0, 0);
    ResliceJob job;
    job.voxels = image.data();
    job.pixelType = image.pixelType();
    job.dims = image.dims();
    job.width = request.size.width();
    job.height = height;
    job.origin = geometry.worldToIndex(topLeft);
    // The mapping is affine, so the difference between two neighbouring pixels holds across the
    // whole picture.
    job.columnStep = indexStep(worldAt(1, 0) - topLeft);
    job.rowStep = indexStep(worldAt(0, 1) - topLeft);
    const bool slab = slabActive(request);
    job.method = slab ? request.slabMethod : SlabMethod::Off;
    job.halfSamples = slab ? request.slabHalfSamples : 0;
    if (slab) {
        const Vec3 n = request.plane.normal();
        job.slabStep = indexStep(n * geometry.spacingAlong(n));
    }
    job.nearest = request.interpolation == Interpolation::Nearest;
    job.lower = request.levelWindow.lowerWindowBound();
    job.upper = request.levelWindow.upperWindowBound();
    job.colours = coloursOf(request.lookupTable);
    return job;
}

QImage Reslicer::reslice(const ResliceRequest& request, QImage recycled) {
    if (request.size.isEmpty()) {
        return {};
    }
    QImage picture = transparentPicture(request.size, std::move(recycled));
    if (request.image == nullptr) {
        picture.fill(Qt::transparent);
        return picture;
    }
    runJob(jobFor(request), picture.bits(), picture.bytesPerLine());
    return picture;
}

// Requests with nothing to sample are finished at once. Otherwise the job carries a bare pointer
// to the voxels, so the image must outlive the pending work.
PendingReslice Reslicer::startReslice(const ResliceRequest& request, QImage recycled) {
    if (request.size.isEmpty() || request.image == nullptr) {
        return PendingReslice(reslice(request, std::move(recycled)));
    }
    return {jobFor(request), transparentPicture(request.size, std::move(recycled))};
}

ScalarSlice Reslicer::sample(const ResliceRequest& request, ScalarSlice recycled) {
    if (request.size.isEmpty()) {
        return {};
    }
    ScalarSlice slice = std::move(recycled);
    slice.size = request.size;
    slice.values.resize(pixelCount(slice.size));
    if (request.image == nullptr) {
        std::fill(slice.values.begin(), slice.values.end(),
                  std::numeric_limits<float>::quiet_NaN());
        return slice;
    }
    ResliceJob job = jobFor(request);
    job.output = ResliceOutput::Values;
    runJob(job, reinterpret_cast<unsigned char*>(slice.values.data()),
           static_cast<std::ptrdiff_t>(slice.size.width() * sizeof(float)));
    return slice;
}

QImage Reslicer::colour(const ScalarSlice& slice, const LevelWindow& levelWindow,
                        const LookupTable& lookupTable, QImage recycled) {
    // A slice whose values don't match its size gives a null picture, since colouring would read
    // past the end.
    if (slice.size.isEmpty() || slice.values.size() != pixelCount(slice.size)) {
        return {};
    }
    QImage picture = transparentPicture(slice.size, std::move(recycled));
    const std::array<QRgb, 256>& colours = coloursOf(lookupTable);
    const ColourMap map(levelWindow.lowerWindowBound(), levelWindow.upperWindowBound(), colours,
                        greyRampOf(colours));
    // Fetched before the bands start, because the non-const bits() may detach the picture and so
    // must not run on several threads.
    unsigned char* bits = picture.bits();
    const std::ptrdiff_t bytesPerLine = picture.bytesPerLine();
    inBands(slice.size.height(), [&](int rowBegin, int rowEnd) {
        colourSliceRows(slice, map, rowBegin, rowEnd, bits, bytesPerLine);
    });
    return picture;
}

}  // namespace velk::img
