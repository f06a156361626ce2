/*
 * Remembers the last multi-view layout, so that maximising a view can be undone.
 */
#include "viewer/state/ViewportLayoutState.h"

namespace velk {

void ViewportLayoutState::apply(ViewportLayout newLayout, ViewportSlot newPrimary) {
    layout = newLayout;
    primary = newPrimary;
    // SideBySide followed by Single keeps SideBySide here, and toggling the maximised slot returns
    // to it.
    if (newLayout != ViewportLayout::Single) lastMultiViewLayout = newLayout;
}

bool ViewportLayoutState::isMaximised(ViewportSlot slot) const {
    return layout == ViewportLayout::Single && primary == slot;
}

ViewportLayout ViewportLayoutState::layoutAfterMaximiseToggle(ViewportSlot slot) const {
    return isMaximised(slot) ? lastMultiViewLayout : ViewportLayout::Single;
}

}  // namespace velk
