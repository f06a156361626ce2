/*
 * Applies a pan or zoom to the source view's own camera, then requests an update, since the
 * renderer cannot see camera changes.
 */
#include "imaging/views/SingleViewCameraLink.h"

#include "imaging/views/SliceView.h"

namespace velk::img {

void SingleViewCameraLink::pan(SliceView& source, const Vec2& displayDelta) {
    source.renderer().camera().pan(displayDelta);
    source.requestUpdate();
}

void SingleViewCameraLink::zoom(SliceView& source, double factor, const Vec2& about) {
    source.renderer().camera().zoomAbout(factor, about);
    source.requestUpdate();
}

}  // namespace velk::img
