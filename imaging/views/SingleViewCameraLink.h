#pragma once

#include "imaging/views/CameraLink.h"

namespace velk::img {

// The link of a view that stands alone (such as the 2D review): a pan or a zoom moves only
// the view it was made in.
class SingleViewCameraLink : public CameraLink {
public:
    void pan(SliceView& source, const Vec2& displayDelta) override;
    void zoom(SliceView& source, double factor, const Vec2& about) override;
};

}  // namespace velk::img
