#pragma once

#include "imaging/core/Vec2.h"

namespace velk::img {

class SliceView;

// Where a pan or a zoom made in one view goes. The pan and zoom tools ask their link, so that
// the views of one window move together while the link decides which views those are.
class CameraLink {
public:
    virtual ~CameraLink() = default;
    // A drag of displayDelta device pixels (y up) in source.
    virtual void pan(SliceView& source, const Vec2& displayDelta) = 0;
    // A zoom by factor in source, keeping source's display point `about` still.
    virtual void zoom(SliceView& source, double factor, const Vec2& about) = 0;
};

}  // namespace velk::img
