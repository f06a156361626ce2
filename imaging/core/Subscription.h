#pragma once

#include <memory>

namespace velk::img {

namespace detail {

// One observer's place in a subject's list, seen from its token.
class ObserverSlot {
public:
    virtual ~ObserverSlot() = default;
    // Takes the observer out of the list: it is not called again, not even by a notification
    // that is running.
    virtual void disconnect() = 0;
};

}  // namespace detail

// The observer's side of a subscription. Destroying or resetting it ends the subscription;
// when the subject went first it does nothing. It moves but does not copy, so each
// subscription has one owner.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<detail::ObserverSlot> slot) : slot_(std::move(slot)) {}
    Subscription(Subscription&& other) noexcept = default;
    // Ends the subscription held so far, then takes other's.
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset();
    // Whether the subject is still there to call the observer.
    bool active() const { return !slot_.expired(); }

private:
    std::weak_ptr<detail::ObserverSlot> slot_;
};

}  // namespace velk::img
