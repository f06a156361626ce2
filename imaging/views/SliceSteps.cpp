/*
 * Moves a view's slice through its navigator's stepper; zero steps never touch the stepper.
 */
#include "imaging/views/SliceSteps.h"

namespace velk::img {

void stepSlices(SliceView& view, int steps) {
    if (steps == 0) {
        return;
    }
    Stepper& stepper = view.renderer().navigator().stepper();
    stepper.setPos(stepper.pos() + steps);
}

}  // namespace velk::img
