/*
 * Turns a list of DICOM files into one decoded image in two passes. The reader first groups the
 * files into outputs, ChooseDicomBlock then picks one of them or refuses the series, and only
 * after that are the pixels loaded, so a refused series costs no decode. Errors are logged here
 * and then thrown on, since the caller decides what the user sees. Two small helpers describe the
 * finished image by its dimensions.
 */
#include "viewer/study/DicomSeriesLoad.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/Logger.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "viewer/study/DicomBlockChoice.h"
#include "viewer/study/IncompleteDicomSeriesError.h"

namespace velk {
namespace {

constexpr const char* kComponent = "MainWindow";

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock keeps the figure right when the system time is changed meanwhile. The cast
    // drops fractions, so 1.9 ms is logged as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

LoadedDicomSeries LoadDownloadedDicomSeries(const std::vector<std::string>& files,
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

    DicomBlockChoice choice;
    try {
        // InconsistentDicomSeriesError derives from the type caught below and is logged there too.
        // The bare rethrow keeps the object's real type, which RunLoadStudyFromOrthanc needs to
        // tell the two apart.
        choice = ChooseDicomBlock(reader);
    } catch (const IncompleteDicomSeriesError& error) {
        LogFields rejected;
        AddLogField(rejected, "seriesOrthancId", label);
        AddLogField(rejected, "availableFrames",
                    static_cast<std::int64_t>(error.availableFrames()));
        AddLogField(rejected, "estimatedMissingFrames",
                    static_cast<std::int64_t>(error.estimatedMissingFrames()));
        AddLogField(rejected, "reason", error.what());
        log.Warn(kComponent, "Rejected incomplete DICOM image block", rejected);
        throw;
    }

    const auto loadStart = std::chrono::steady_clock::now();
    try {
        // The reader's own words go to the log alone; the caller gets a fixed message in their
        // place.
        reader.loadImages();
    } catch (const std::exception& error) {
        LogFields failed;
        AddLogField(failed, "seriesOrthancId", label);
        AddLogField(failed, "reason", error.what());
        log.Warn(kComponent, "DICOM series decode failed", failed);
        throw std::runtime_error("MITK failed to load the downloaded DICOM series.");
    }
    img::ImagePtr image = reader.output(choice.selected).image;
    if (!image) throw std::runtime_error("Downloaded study did not produce a MITK image.");
    // The display reads the value range on the GUI thread; its pass over every voxel runs here.
    image->scalarRange();

    LogFields ready;
    AddLogField(ready, "seriesOrthancId", label);
    AddLogField(ready, "selectedOutput", static_cast<std::int64_t>(choice.selected));
    AddLogField(ready, "seriesImages", static_cast<std::int64_t>(choice.seriesImages));
    // Taken after the value range pass, so this duration covers decoding and that pass together.
    AddLogField(ready, "loadDurationMs", MillisecondsSince(loadStart));
    log.Info(kComponent, "Orthanc fallback volume ready", ready);
    return {std::move(image), choice.seriesImages};
}

std::string FormatImageDimensions(const img::ImagePtr& image) {
    if (!image) return {};
    std::string text;
    for (const int extent : image->dims()) {
        // The separator goes in before every extent but the first: 256, 256, 1 grows as "256",
        // "256x256", "256x256x1".
        if (!text.empty()) text += 'x';
        text += std::to_string(extent);
    }
    return text;
}

bool IsVolumetricImage(const img::ImagePtr& image) {
    // The null test must come first, as it guards the read of the dimensions. A depth of 1 gives
    // false, 2 gives true.
    return image && image->dims()[2] >= 2;
}

}  // namespace velk
