#pragma once

#include "viewer/state/ViewportLayout.h"

namespace velk {

// The layout the grid shows, its primary viewport, and the multi-view layout that a maximised
// view goes back to.
struct ViewportLayoutState {
    ViewportLayout layout = ViewportLayout::Quad;
    ViewportSlot primary = ViewportSlot::Axial;
    // Never Single: the last other layout applied.
    ViewportLayout lastMultiViewLayout = ViewportLayout::Quad;

    void apply(ViewportLayout newLayout, ViewportSlot newPrimary);
    // The slot alone in the grid.
    bool isMaximised(ViewportSlot slot) const;
    // What a maximise toggle of slot applies: Single, or the last multi-view layout when slot
    // is maximised already; the slot stays the primary either way.
    ViewportLayout layoutAfterMaximiseToggle(ViewportSlot slot) const;
};

}  // namespace velk
