#include "viewer/study/SeriesImageCount.h"

#include <memory>

namespace velk {
namespace {

// Holds the unmarked pointer, so the image lives as long as the marked one; lets it go as soon
// as the last marked copy does, even while weak pointers keep the control block.
struct SeriesImageMark {
    img::ImagePtr image;
    std::size_t count = 1;
    void operator()(const img::Image*) { image.reset(); }
};

}  // namespace

img::ImagePtr MarkSeriesImageCount(const img::ImagePtr& image, std::size_t count) {
    if (!image) return image;
    return img::ImagePtr(image.get(), SeriesImageMark{image, count});
}

std::size_t SeriesImageCountOf(const img::ImagePtr& image) {
    const auto* mark = std::get_deleter<SeriesImageMark>(image);
    return mark ? mark->count : 1;
}

}  // namespace velk
