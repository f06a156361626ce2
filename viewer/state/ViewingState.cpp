/*
 * Applies layouts and resets the study's flags, notifying observers only when a value really
 * changed.
 */
#include "viewer/state/ViewingState.h"

namespace velk {

void ViewingState::applyLayout(ViewportLayout layout, ViewportSlot primary) {
    const ViewportLayoutState before = layout_;
    layout_.apply(layout, primary);
    if (layout_.layout != before.layout || layout_.primary != before.primary ||
        layout_.lastMultiViewLayout != before.lastMultiViewLayout) {
        observers_.notify(ViewingChange::Layout);
    }
}

void ViewingState::clearStudyFlags() {
    // Each setter notifies by itself, so observers can run between these resets and see later
    // flags not yet cleared.
    setInvertTones(false);
    setTwoDOrientation({});
    setVolumeRenderingEnabled(false);
    setFocused3DView(false);
}

}  // namespace velk
