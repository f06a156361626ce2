/*
 * Takes a file list through two stages: analyzeInputFiles reads the headers in parallel and plans
 * the blocks, then loadImages chooses voxel types, decodes and builds the images. Plans and blocks
 * share their index, and a plan refers to files by their index in the header list, so these lists
 * have to change together. Sizes are checked before buffers are allocated. Blocks whose values
 * overflow int16 are decoded a second time as float32.
 */
#include "imaging/dicom/DicomSeriesReader.h"

#include "core/ParallelFor.h"
#include "imaging/dicom/DicomDecodedPixels.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSampleConverter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace velk::img {
namespace {

// Rows x columns x frames x bytes, or nothing when it overflows or passes the limit.
std::optional<std::size_t> BlockBytes(const DicomFileHeader& first, std::size_t frames,
                                      std::size_t bytesPerVoxel) {
    std::size_t total = bytesPerVoxel;
    for (std::size_t factor : {static_cast<std::size_t>(first.layout.rows),
                               static_cast<std::size_t>(first.layout.columns), frames}) {
        // Dividing first keeps the product from wrapping round; a zero factor is let through and
        // makes the total 0.
        if (factor != 0 && total > std::numeric_limits<std::size_t>::max() / factor)
            return std::nullopt;
        total *= factor;
    }
    if (total > DicomSeriesReader::kMaxImageBytes) return std::nullopt;
    return total;
}

std::optional<VoiWindow> WindowOf(const DicomFileHeader& first,
                                  const DicomFramePlacement& placement) {
    // The converter inverts only MONOCHROME1, so for other data the window already matches the
    // voxels.
    if (!first.voiWindow || first.layout.photometric != "MONOCHROME1") return first.voiWindow;
    // The inversion maps v to slope * (low + high) + 2 * intercept - v; the window follows.
    const double levels = std::ldexp(1.0, first.layout.bitsStored);
    // This is low + high of the raw range, -1 for signed data. With 12 unsigned bits, slope 1 and
    // intercept 0, a centre of 1000 moves to 4095 - 1000 = 3095, while the width stays the same.
    const double rawSum = first.layout.pixelRepresentation == 1 ? -1.0 : levels - 1;
    return VoiWindow{
        placement.rescaleSlope * rawSum + 2 * placement.rescaleIntercept - first.voiWindow->centre,
        first.voiWindow->width};
}

}  // namespace

DicomSeriesReader::DicomSeriesReader(std::vector<std::string> files) : files_(std::move(files)) {}

// Everything derived from the old list is dropped, so there are no outputs until analyzeInputFiles
// runs again.
void DicomSeriesReader::setInputFiles(std::vector<std::string> files) {
    files_ = std::move(files);
    headers_.clear();
    plans_.clear();
    blocks_.clear();
}

void DicomSeriesReader::analyzeInputFiles() {
    // Sized up front so that each parallel task writes its own element and the vector does not
    // grow meanwhile.
    headers_.assign(files_.size(), {});
    blocks_.clear();
    plans_.clear();
    ParallelFor(files_.size(), [&](std::size_t i) {
        headers_[i] = ReadDicomFileHeader(files_[i]);
        const DicomFileHeader& h = headers_[i];
        const auto frames = static_cast<std::size_t>(h.numberOfFrames);
        // Four bytes is the size of a float32 voxel, so a block that passes still fits when
        // loadImages has to fall back to that type.
        if (!BlockBytes(h, frames, 4)) throw DicomReadError(h.path, "image too large to hold");
        // Refused here, before a frame list or a buffer is made for frames the file lacks.
        if (h.nativePixelBytes && *h.nativePixelBytes < h.layout.storedBytes(frames))
            throw DicomReadError(h.path, "truncated pixel data");
    });
    plans_ = SplitDicomSeries(headers_);
    for (const DicomBlockPlan& plan : plans_) {
        DicomImageBlock block;
        for (const DicomSliceRef& slice : plan.slices)
            block.frames.push_back({headers_[slice.file].path, slice.frame});
        block.splitReason = plan.splitReason;
        const DicomFileHeader& first = headers_[plan.slices.front().file];
        // Files that each pass the limit can exceed it once stacked, so the joined block is
        // checked again.
        if (!BlockBytes(first, block.frames.size(), 4))
            throw DicomReadError(first.path, "image too large to hold");
        blocks_.push_back(std::move(block));
    }
}

// Position, orientation and in-plane spacing come from the first slice, and a missing position
// becomes the origin. The plan must hold at least one slice.
ImageGeometry DicomSeriesReader::geometryOf(const DicomBlockPlan& plan) const {
    const DicomFileHeader& first = headers_[plan.slices.front().file];
    const DicomFramePlacement& placement = first.placementOf(plan.slices.front().frame);
    Vec3 spacing{1, 1, 1};
    // DICOM gives the distance between rows first and between columns second, so the two are
    // swapped: a stored pair of 0.5 and 0.8 gives x = 0.8 and y = 0.5.
    if (placement.pixelSpacing)
        spacing = {(*placement.pixelSpacing)[1], (*placement.pixelSpacing)[0], 1};
    // Measured positions win over the header's spacing, which serves single slices and files
    // standing alone; without either, z stays 1.
    if (plan.meanGap) {
        spacing.z = *plan.meanGap;
    } else if (placement.spacingBetweenSlices && *placement.spacingBetweenSlices > 0) {
        spacing.z = *placement.spacingBetweenSlices;
    }
    Mat3 direction;
    if (placement.orientation) {
        const auto [row, column] = *placement.orientation;
        // The third axis is the same normal the splitter sorts along, so increasing slice index
        // moves along positive z.
        direction = Mat3(row, column, unit(cross(row, column)));
    }
    return ImageGeometry(
        placement.position.value_or(Vec3{}), direction, spacing,
        {first.layout.columns, first.layout.rows, static_cast<int>(plan.slices.size())});
}

// First sorts the wanted frames by file, then decodes the files in parallel and writes each frame
// into its slot. Blocks that are not chosen keep a null buffer, and files without a wanted frame
// are not decoded.
std::vector<DicomSeriesReader::Buffer> DicomSeriesReader::decode(
    const std::vector<PixelType>& types, const std::vector<bool>& chosen,
    std::vector<bool>& overflowed) const {
    // Where each frame of a file goes: a file is decoded once, whichever blocks its frames join.
    struct Target {
        std::size_t block;
        std::size_t slot;
        int frame;
    };
    std::vector<std::vector<Target>> targets(headers_.size());
    std::vector<Buffer> buffers(plans_.size());
    for (std::size_t b = 0; b < plans_.size(); ++b) {
        if (!chosen[b]) continue;
        const std::vector<DicomSliceRef>& slices = plans_[b].slices;
        const DicomFileHeader& first = headers_[slices.front().file];
        const auto bytes = BlockBytes(first, slices.size(), bytesPerVoxel(types[b]));
        if (!bytes) throw DicomReadError(first.path, "image too large to hold");
        buffers[b] = std::make_shared_for_overwrite<std::byte[]>(*bytes);
        for (std::size_t slot = 0; slot < slices.size(); ++slot)
            targets[slices[slot].file].push_back({b, slot, slices[slot].frame});
    }
    std::vector<std::size_t> files;
    for (std::size_t file = 0; file < targets.size(); ++file)
        if (!targets[file].empty()) files.push_back(file);

    // Several files can feed one block, so its flag may be set from more than one thread. Elements
    // of a vector of bool share storage and could not be written that way, hence the copy after
    // the loop.
    std::vector<std::atomic<bool>> clamped(plans_.size());
    ParallelFor(files.size(), [&](std::size_t t) {
        const DicomFileHeader& header = headers_[files[t]];
        const DicomDecodedPixels pixels(header);
        for (const Target& target : targets[files[t]]) {
            const std::size_t sliceBytes = static_cast<std::size_t>(header.layout.rows) *
                                           static_cast<std::size_t>(header.layout.columns) *
                                           bytesPerVoxel(types[target.block]);
            const DicomFramePlacement& placement = header.placementOf(target.frame);
            // Tasks need no lock on the buffer because every slot of a block is a separate range
            // of sliceBytes. The layout is that of the decoded pixels, as decoding can change bit
            // depth and photometric interpretation.
            if (!ConvertDicomFrame(types[target.block], pixels.layout(), pixels.frame(target.frame),
                                   placement.rescaleSlope, placement.rescaleIntercept,
                                   buffers[target.block].get() + target.slot * sliceBytes))
                clamped[target.block] = true;
        }
    });
    overflowed.assign(plans_.size(), false);
    for (std::size_t b = 0; b < plans_.size(); ++b) overflowed[b] = clamped[b];
    return buffers;
}

void DicomSeriesReader::loadImages() {
    // Old images go first and new ones are set only after all decoding is done, so an exception in
    // between leaves none.
    for (auto& block : blocks_) block.image.reset();
    std::vector<PixelType> types;
    for (const DicomBlockPlan& plan : plans_) {
        std::vector<DicomSliceFormat> formats;
        for (const DicomSliceRef& slice : plan.slices) {
            const DicomFileHeader& header = headers_[slice.file];
            // These pointers lead into headers_, which must not change while the formats are in
            // use.
            formats.push_back({&header.layout, &header.placementOf(slice.frame)});
        }
        types.push_back(DicomOutputType(formats));
    }
    std::vector<bool> overflowed;
    std::vector<Buffer> buffers = decode(types, std::vector<bool>(plans_.size(), true), overflowed);
    // Values that did not fit int16 are read again, rarely, as float32: the first pass decodes
    // every file only once and keeps the common case at half the memory.
    if (std::find(overflowed.begin(), overflowed.end(), true) != overflowed.end()) {
        for (std::size_t b = 0; b < plans_.size(); ++b) {
            if (!overflowed[b]) continue;
            types[b] = PixelType::Float32;
            // Frees the int16 buffer before the second pass allocates one of twice the size.
            buffers[b].reset();
        }
        std::vector<bool> again;
        // The overflow marks of the first pass select the blocks here. The new marks are not
        // looked at, since float32 output reports no clamping.
        std::vector<Buffer> redone = decode(types, overflowed, again);
        for (std::size_t b = 0; b < plans_.size(); ++b)
            if (overflowed[b]) buffers[b] = std::move(redone[b]);
    }

    for (std::size_t b = 0; b < plans_.size(); ++b) {
        const DicomSliceRef& first = plans_[b].slices.front();
        const DicomFileHeader& header = headers_[first.file];
        const ImageGeometry geometry = geometryOf(plans_[b]);
        blocks_[b].image =
            std::make_shared<const Image>(types[b], geometry, std::move(buffers[b]),
                                          Image::expectedBytes(types[b], geometry.dims()),
                                          WindowOf(header, header.placementOf(first.frame)));
    }
}

}  // namespace velk::img
