#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imaging/core/Image.h"

namespace velk {

// The image a series load shows, and how many single images of its series it is the first of
// (1 for a volume or a lone image): the status line names the others, which are not shown.
struct LoadedDicomSeries {
    img::ImagePtr image;
    std::size_t seriesImages = 1;
};

// One image from DICOM files (downloaded or archived) with the series reader: the block that
// ChooseDicomBlock picks. Throws what ChooseDicomBlock throws, std::runtime_error otherwise;
// the image is never null. `label` names the series in log lines only.
LoadedDicomSeries LoadDownloadedDicomSeries(const std::vector<std::string>& files,
                                            const std::string& label);

// The dimensions in order joined by "x" ("512x512x400"); empty for no image.
std::string FormatImageDimensions(const img::ImagePtr& image);

// At least three dimensions with two slices or more: shown in MPR, else in the 2D review.
bool IsVolumetricImage(const img::ImagePtr& image);

}  // namespace velk
