#pragma once

#include "imaging/core/Subscription.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velk::img {

// Synchronous callbacks, called in the order they were subscribed. Each subscription is a
// token that the observer owns, so either side may be destroyed first. A notification runs
// the observers subscribed when it began, skipping any that was unsubscribed meanwhile; an
// observer may subscribe, unsubscribe itself or others, or destroy the subject while it runs.
template <typename... Args>
class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() {
        // A notification that outlives the list must not call anyone else.
        for (const std::shared_ptr<Entry>& entry : state_->entries) {
            entry->connected = false;
        }
    }

    Subscription subscribe(Callback callback) {
        auto entry = std::make_shared<Entry>(std::move(callback), state_);
        state_->entries.push_back(entry);
        return Subscription(entry);
    }

    void notify(Args... args) const {
        // Copies of the entries keep each callback alive while it runs, even when it ends
        // its own subscription or destroys the subject; nothing of the list is read after.
        const std::vector<std::shared_ptr<Entry>> entries = state_->entries;
        for (const std::shared_ptr<Entry>& entry : entries) {
            if (entry->connected) {
                entry->callback(args...);
            }
        }
    }

private:
    struct State;

    struct Entry final : detail::ObserverSlot {
        Entry(Callback c, const std::shared_ptr<State>& owner)
            : callback(std::move(c)), list(owner) {}
        void disconnect() override {
            connected = false;
            if (const std::shared_ptr<State> state = list.lock()) {
                std::erase_if(state->entries,
                              [this](const std::shared_ptr<Entry>& e) { return e.get() == this; });
            }
        }
        Callback callback;
        std::weak_ptr<State> list;
        bool connected = true;
    };

    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace velk::img
