/*
 * Ends a subscription through a weak reference, so a token outliving its subject has nothing to
 * disconnect.
 */
#include "imaging/core/Subscription.h"

namespace velk::img {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    // Without this test, self-assignment would end the subscription.
    if (this != &other) {
        reset();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void Subscription::reset() {
    if (const std::shared_ptr<detail::ObserverSlot> slot = slot_.lock()) {
        slot->disconnect();
    }
    slot_.reset();
}

}  // namespace velk::img
