#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace velk::img {

// Synchronous callbacks, called in the order they were added; an id removes one.
template <typename... Args>
class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    int add(Callback callback) {
        entries_.push_back({nextId_, std::move(callback)});
        return nextId_++;
    }
    void remove(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void notify(Args... args) const {
        // A copy, so that an observer may add or remove observers while it runs.
        const auto entries = entries_;
        for (const Entry& e : entries) {
            e.callback(args...);
        }
    }

private:
    struct Entry {
        int id;
        Callback callback;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

}  // namespace velk::img
