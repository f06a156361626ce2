#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api/OrthancSeriesSummary.h"
#include "imaging/core/Image.h"

namespace velk {

// Incomplete: slices are missing, as while the PACS still imports the series; Inconsistent:
// slices repeat positions, which no wait for the PACS mends.
enum class OrthancLoadStatus : std::int32_t {
    Ok = 0,
    Incomplete = 1,
    Failed = 2,
    Inconsistent = 3
};

// What the PACS load hands back to the window: the image for Ok, with the count of single
// images of its series it is the first of (see LoadedDicomSeries), else the error text; the
// chosen series always.
struct OrthancImageLoadResult {
    img::ImagePtr image;
    std::size_t seriesImages = 1;
    OrthancSeriesSummary series;
    OrthancLoadStatus status = OrthancLoadStatus::Failed;
    std::string message;
};

// (text, done, total) for the loading overlay; -1 counts mean no progress known. Called on
// the load's pool thread.
using LoadProgressCallback = std::function<void(const QString& text, int done, int total)>;

using LoadCancelFlag = std::shared_ptr<std::atomic<bool>>;

}  // namespace velk
