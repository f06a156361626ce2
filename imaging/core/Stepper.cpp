/*
 * Both single setters hand the other value unchanged to one routine that clamps the pair, ignores
 * no-ops, and stores both values before notifying observers.
 */
#include "imaging/core/Stepper.h"

#include <algorithm>

namespace velk::img {

void Stepper::setPos(int pos) {
    set(pos, steps_);
}

void Stepper::setSteps(int steps) {
    set(pos_, steps);
}

void Stepper::set(int pos, int steps) {
    const int newSteps = std::max(steps, 0);
    const int newPos = std::clamp(pos, 0, std::max(newSteps - 1, 0));
    if (newPos == pos_ && newSteps == steps_) {
        return;
    }
    pos_ = newPos;
    steps_ = newSteps;
    observers_.notify();
}

}  // namespace velk::img
