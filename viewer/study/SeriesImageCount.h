#pragma once

#include <cstddef>

#include "imaging/core/Image.h"

namespace velk {

// The same image, marked as the first of count single images of its series. The mark rides on
// the pointer's own control block, so every copy made of the result (the load result, the
// window's, the display plan's) still carries it.
img::ImagePtr MarkSeriesImageCount(const img::ImagePtr& image, std::size_t count);

// The count marked on image; 1 for an image that was never marked, and for no image.
std::size_t SeriesImageCountOf(const img::ImagePtr& image);

}  // namespace velk
