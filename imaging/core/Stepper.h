#pragma once

#include "imaging/core/ObserverList.h"

namespace velk::img {

// A 0-based position among a count of steps. Observers run synchronously after every change
// of position or count.
class Stepper {
public:
    int pos() const { return pos_; }
    int steps() const { return steps_; }

    // Clamped to [0, steps - 1] (0 without steps).
    void setPos(int pos);
    // Changes the count, keeping the position inside it.
    void setSteps(int steps);
    // Both at once, with one notification.
    void set(int pos, int steps);

    Subscription subscribe(ObserverList<>::Callback callback) {
        return observers_.subscribe(std::move(callback));
    }

private:
    int pos_ = 0;
    int steps_ = 0;
    ObserverList<> observers_;
};

}  // namespace velk::img
