/*
 * Applies each pointer step to the level window the manager holds at that moment, so changes made
 * elsewhere during the drag are kept; without a level window it does nothing.
 */
#include "imaging/views/LevelWindowDrag.h"

#include <algorithm>
#include <optional>

namespace velk::img {

void LevelWindowDrag::move(const QPointF& widgetDelta) {
    std::optional<LevelWindow> current = levelWindows_.levelWindow();
    if (!current) {
        return;
    }
    const double perPixel =
        std::max(current->rangeMax() - current->rangeMin(), 1.0) * kRangePerPixel;
    const double level = current->level() - widgetDelta.y() * perPixel;
    // The width never falls below one pixel's step, which is at least 0.001.
    const double window = std::max(current->window() + widgetDelta.x() * perPixel, perPixel);
    current->setLevelWindow(level, window, false);
    levelWindows_.setLevelWindow(*current);
}

}  // namespace velk::img
