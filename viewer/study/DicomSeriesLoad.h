#pragma once

#include <string>
#include <vector>

#include "imaging/core/Image.h"

namespace velk {

// One image from DICOM files (downloaded or archived) with the series reader: the block with
// the most frames. Throws IncompleteDicomSeriesError when a block misses slices or the
// largest block holds fewer frames than there are files, std::runtime_error otherwise; never
// returns null. `label` names the series in log lines only.
img::ImagePtr LoadDownloadedDicomSeries(const std::vector<std::string>& files,
                                        const std::string& label);

// The dimensions in order joined by "x" ("512x512x400"); empty for no image.
std::string FormatImageDimensions(const img::ImagePtr& image);

// At least three dimensions with two slices or more: shown in MPR, else in the 2D review.
bool IsVolumetricImage(const img::ImagePtr& image);

}  // namespace velk
