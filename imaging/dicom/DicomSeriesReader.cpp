#include "imaging/dicom/DicomSeriesReader.h"

#include "core/ParallelFor.h"
#include "imaging/dicom/DicomDecodedPixels.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSampleConverter.h"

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
        if (factor != 0 && total > std::numeric_limits<std::size_t>::max() / factor)
            return std::nullopt;
        total *= factor;
    }
    if (total > DicomSeriesReader::kMaxImageBytes) return std::nullopt;
    return total;
}

std::optional<VoiWindow> WindowOf(const DicomFileHeader& first) {
    if (!first.voiWindow || first.layout.photometric != "MONOCHROME1") return first.voiWindow;
    // The inversion maps v to slope * (low + high) + 2 * intercept - v; the window follows.
    const double levels = std::ldexp(1.0, first.layout.bitsStored);
    const double rawSum = first.layout.pixelRepresentation == 1 ? -1.0 : levels - 1;
    return VoiWindow{
        first.rescaleSlope * rawSum + 2 * first.rescaleIntercept - first.voiWindow->centre,
        first.voiWindow->width};
}

}  // namespace

DicomSeriesReader::DicomSeriesReader(std::vector<std::string> files) : files_(std::move(files)) {}

void DicomSeriesReader::setInputFiles(std::vector<std::string> files) {
    files_ = std::move(files);
    headers_.clear();
    plans_.clear();
    blocks_.clear();
}

void DicomSeriesReader::analyzeInputFiles() {
    headers_.assign(files_.size(), {});
    blocks_.clear();
    plans_.clear();
    ParallelFor(files_.size(), [&](std::size_t i) {
        headers_[i] = ReadDicomFileHeader(files_[i]);
        const DicomFileHeader& h = headers_[i];
        if (!BlockBytes(h, static_cast<std::size_t>(h.numberOfFrames), 4))
            throw DicomReadError(h.path, "image too large to hold");
        // Refused here, before a frame list or a buffer is made for frames the file lacks.
        if (h.nativePixelBytes && *h.nativePixelBytes / h.layout.frameBytes() <
                                      static_cast<std::size_t>(h.numberOfFrames))
            throw DicomReadError(h.path, "truncated pixel data");
    });
    plans_ = SplitDicomSeries(headers_);
    for (const DicomBlockPlan& plan : plans_) {
        DicomImageBlock block;
        for (std::size_t file : plan.files)
            for (int f = 0; f < headers_[file].numberOfFrames; ++f)
                block.frames.push_back({headers_[file].path, f});
        block.splitReason = plan.splitReason;
        if (!BlockBytes(headers_[plan.files.front()], block.frames.size(), 4))
            throw DicomReadError(headers_[plan.files.front()].path, "image too large to hold");
        blocks_.push_back(std::move(block));
    }
}

ImageGeometry DicomSeriesReader::geometryOf(const DicomBlockPlan& plan) const {
    const DicomFileHeader& first = headers_[plan.files.front()];
    int frames = 0;
    for (std::size_t file : plan.files) frames += headers_[file].numberOfFrames;
    Vec3 spacing{1, 1, 1};
    if (first.pixelSpacing) spacing = {(*first.pixelSpacing)[1], (*first.pixelSpacing)[0], 1};
    if (plan.meanGap) {
        spacing.z = *plan.meanGap;
    } else if (first.spacingBetweenSlices && *first.spacingBetweenSlices > 0) {
        spacing.z = *first.spacingBetweenSlices;
    }
    Mat3 direction;
    if (first.orientation) {
        const auto [row, column] = *first.orientation;
        direction = Mat3(row, column, unit(cross(row, column)));
    }
    return ImageGeometry(first.position.value_or(Vec3{}), direction, spacing,
                         {first.layout.columns, first.layout.rows, frames});
}

void DicomSeriesReader::loadImages() {
    struct Task {
        std::size_t block;
        std::size_t file;
        std::size_t firstFrame;
    };
    std::vector<Task> tasks;
    std::vector<std::shared_ptr<std::vector<std::byte>>> buffers;
    std::vector<PixelType> types;
    for (std::size_t b = 0; b < plans_.size(); ++b) {
        std::vector<const DicomFileHeader*> headers;
        std::size_t frame = 0;
        for (std::size_t file : plans_[b].files) {
            headers.push_back(&headers_[file]);
            tasks.push_back({b, file, frame});
            frame += static_cast<std::size_t>(headers_[file].numberOfFrames);
        }
        types.push_back(DicomOutputType(headers));
        const auto bytes = BlockBytes(*headers.front(), frame, bytesPerVoxel(types.back()));
        if (!bytes) throw DicomReadError(headers.front()->path, "image too large to hold");
        buffers.push_back(std::make_shared<std::vector<std::byte>>(*bytes));
    }
    for (auto& block : blocks_) block.image.reset();

    ParallelFor(tasks.size(), [&](std::size_t t) {
        const Task& task = tasks[t];
        const DicomFileHeader& header = headers_[task.file];
        const DicomDecodedPixels pixels(header);
        const std::size_t sliceBytes = static_cast<std::size_t>(header.layout.rows) *
                                       static_cast<std::size_t>(header.layout.columns) *
                                       bytesPerVoxel(types[task.block]);
        for (int f = 0; f < pixels.frameCount(); ++f) {
            std::byte* dst = buffers[task.block]->data() +
                             (task.firstFrame + static_cast<std::size_t>(f)) * sliceBytes;
            ConvertDicomFrame(types[task.block], pixels.layout(), pixels.frame(f),
                              header.rescaleSlope, header.rescaleIntercept, dst);
        }
    });

    for (std::size_t b = 0; b < plans_.size(); ++b) {
        blocks_[b].image =
            std::make_shared<const Image>(types[b], geometryOf(plans_[b]), std::move(buffers[b]),
                                          WindowOf(headers_[plans_[b].files.front()]));
    }
}

}  // namespace velk::img
