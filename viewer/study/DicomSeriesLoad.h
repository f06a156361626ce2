#pragma once

#include <string>
#include <vector>

#include "imaging/core/Image.h"

namespace velk {

// One image from DICOM files (downloaded or archived) with the series reader: the block that
// ChooseDicomBlock picks, marked with SeriesImageCount when it is the first of several single
// images. Throws what ChooseDicomBlock throws, std::runtime_error otherwise; never returns
// null. `label` names the series in log lines only.
img::ImagePtr LoadDownloadedDicomSeries(const std::vector<std::string>& files,
                                        const std::string& label);

// The dimensions in order joined by "x" ("512x512x400"); empty for no image.
std::string FormatImageDimensions(const img::ImagePtr& image);

// At least three dimensions with two slices or more: shown in MPR, else in the 2D review.
bool IsVolumetricImage(const img::ImagePtr& image);

}  // namespace velk
