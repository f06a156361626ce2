/*
 * Groups DICOM files into blocks, refuses the series when a gap shows, then decodes it and returns
 * the block with the most frames. The analysis comes before the decode, so an incomplete series is
 * turned away before loadImages runs. Two small helpers word an image's dimensions and tell a
 * volume from a flat image.
 */
#include "viewer/study/DicomSeriesLoad.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/Logger.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "viewer/study/IncompleteDicomSeriesError.h"

namespace velk {
namespace {

constexpr const char* kComponent = "MainWindow";

// (frames available, slices missing) of the block that shows the gap.
using Incompleteness = std::pair<std::uint64_t, std::uint64_t>;

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock keeps durations right when the system time is changed during a load.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// The reader's count of missing slices; anything but a positive decimal that fits counts 1.
std::uint64_t MissingSlicesOf(const std::string& details) {
    std::uint64_t count = 0;
    const char* end = details.data() + details.size();
    // from_chars stops at the first character it cannot use and would read 12 from "12abc"; the
    // stop position and the digit check reject such text.
    const auto [stop, error] = std::from_chars(details.data(), end, count);
    const bool digitsOnly =
        !details.empty() &&
        std::all_of(details.begin(), details.end(), [](char c) { return c >= '0' && c <= '9'; });
    // "3" gives 3, while "", "0", "-2", "4 slices" and a number too large for 64 bits give 1, so a
    // reported gap never counts as zero slices.
    return digitsOnly && error == std::errc() && stop == end && count != 0 ? count : 1;
}

// Keeps the record of the larger block.
void Record(std::optional<Incompleteness>& record, Incompleteness candidate) {
    // A tie keeps the earlier record: after (90, 2) the candidate (90, 10) changes nothing.
    if (!record || candidate.first > record->first) record = candidate;
}

}  // namespace

img::ImagePtr LoadDownloadedDicomSeries(const std::vector<std::string>& files,
                                        const std::string& label) {
    Logger& log = Logger::Instance();
    img::DicomSeriesReader reader(files);
    const auto analyzeStart = std::chrono::steady_clock::now();
    reader.analyzeInputFiles();
    LogFields analyzed;
    AddLogField(analyzed, "seriesOrthancId", label);
    AddLogField(analyzed, "outputs", static_cast<std::int64_t>(reader.numberOfOutputs()));
    AddLogField(analyzed, "durationMs", MillisecondsSince(analyzeStart));
    log.Info(kComponent, "MITK DICOM analyze completed", analyzed);

    if (reader.numberOfOutputs() == 0) {
        throw std::runtime_error("MITK could not group the downloaded DICOM instances.");
    }

    std::size_t selected = 0;
    std::uint64_t largest = 0;
    std::optional<Incompleteness> incomplete;
    for (std::size_t i = 0; i < reader.numberOfOutputs(); ++i) {
        const img::DicomImageBlock& block = reader.output(i);
        const std::uint64_t frames = block.frames.size();
        // Strictly greater, so the first of several equally large blocks is selected.
        if (frames > largest) {
            largest = frames;
            selected = i;
        }
        if (block.splitReason &&
            block.splitReason->type == img::DicomSplitReasonType::MissingSlices) {
            Record(incomplete, {frames, MissingSlicesOf(block.splitReason->details)});
        }
    }
    // Files the reader puts in blocks of their own count as slices missing from the largest.
    const std::uint64_t fileCount = files.size();
    // 100 files with a largest block of 97 frames record (97, 3). This runs after the loop, so if
    // a block of that size has reported its own gap, the reader's count stands.
    if (fileCount > 0 && largest < fileCount) Record(incomplete, {largest, fileCount - largest});

    // A gap in any block refuses the whole series, even when the selected block has none.
    if (incomplete) {
        LogFields rejected;
        AddLogField(rejected, "seriesOrthancId", label);
        AddLogField(rejected, "availableFrames", static_cast<std::int64_t>(incomplete->first));
        AddLogField(rejected, "estimatedMissingFrames",
                    static_cast<std::int64_t>(incomplete->second));
        log.Warn(kComponent, "Rejected incomplete DICOM image block", rejected);
        throw IncompleteDicomSeriesError(incomplete->first, incomplete->second);
    }

    const auto loadStart = std::chrono::steady_clock::now();
    try {
        reader.loadImages();
    } catch (const std::exception& error) {
        // The reader's own reason goes to the log; the caller gets a fixed message.
        LogFields failed;
        AddLogField(failed, "seriesOrthancId", label);
        AddLogField(failed, "reason", error.what());
        log.Warn(kComponent, "DICOM series decode failed", failed);
        throw std::runtime_error("MITK failed to load the downloaded DICOM series.");
    }
    img::ImagePtr image = reader.output(selected).image;
    // Guards the dereference below and the promise that the result is never null.
    if (!image) throw std::runtime_error("Downloaded study did not produce a MITK image.");
    // The display reads the value range on the GUI thread; its pass over every voxel runs here.
    image->scalarRange();

    LogFields ready;
    AddLogField(ready, "seriesOrthancId", label);
    AddLogField(ready, "selectedOutput", static_cast<std::int64_t>(selected));
    AddLogField(ready, "loadDurationMs", MillisecondsSince(loadStart));
    log.Info(kComponent, "Orthanc fallback volume ready", ready);
    return image;
}

std::string FormatImageDimensions(const img::ImagePtr& image) {
    if (!image) return {};
    std::string text;
    for (const int extent : image->dims()) {
        if (!text.empty()) text += 'x';
        text += std::to_string(extent);
    }
    return text;
}

bool IsVolumetricImage(const img::ImagePtr& image) {
    // Index 2 is the slice count: 512x512x1 is flat, 512x512x2 a volume. A null image counts as
    // flat.
    return image && image->dims()[2] >= 2;
}

}  // namespace velk
