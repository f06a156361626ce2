#pragma once

#include "imaging/core/LevelWindowManager.h"
#include "imaging/views/ViewDrag.h"

namespace velk::img {

// Changes the top image's level window: up raises the level, right widens the window, each
// widget pixel by kRangePerPixel of the level window's range.
class LevelWindowDrag : public ViewDrag {
public:
    static constexpr double kRangePerPixel = 1.0 / 1000.0;

    explicit LevelWindowDrag(LevelWindowManager& levelWindows) : levelWindows_(levelWindows) {}

    void move(const QPointF& widgetDelta) override;

private:
    LevelWindowManager& levelWindows_;
};

}  // namespace velk::img
