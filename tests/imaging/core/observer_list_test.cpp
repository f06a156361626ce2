#include "imaging/core/ObserverList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velk::img {
namespace {

using Calls = std::vector<std::string>;

TEST(Subscription, EndsWhenDestroyedResetOrReplaced) {
    ObserverList<int> list;
    Calls calls;
    auto observer = [&calls](const char* who) {
        return [&calls, who](int n) { calls.push_back(who + std::to_string(n)); };
    };
    Subscription a = list.subscribe(observer("a"));
    {
        const Subscription b = list.subscribe(observer("b"));
        list.notify(1);
    }
    list.notify(2);
    // Moving hands the subscription on; the token moved from ends nothing.
    Subscription moved = std::move(a);
    a.reset();
    list.notify(3);
    // Assigning ends the subscription held before.
    moved = list.subscribe(observer("c"));
    list.notify(4);
    moved.reset();
    EXPECT_FALSE(moved.active());
    list.notify(5);
    EXPECT_EQ(calls, (Calls{"a1", "b1", "a2", "a3", "c4"}));
}

TEST(Subscription, OutlivesItsSubject) {
    Subscription kept;
    {
        ObserverList<> list;
        kept = list.subscribe([] {});
        EXPECT_TRUE(kept.active());
    }
    EXPECT_FALSE(kept.active());
    kept.reset();
}

// During a notification observer `who` does something to the list or its tokens; which
// observers run in that round and in the next.
struct DuringNotifyCase {
    const char* name;
    int who;
    int target;  // whose token it resets, or -1 to destroy the list, or -2 to subscribe
    Calls first;
    Calls second;
};

TEST(ObserverList, ObserversMayChangeTheListWhileItNotifies) {
    const DuringNotifyCase cases[] = {
        {"unsubscribes itself", 1, 1, {"0", "1", "2"}, {"0", "2"}},
        {"unsubscribes a later one", 0, 2, {"0", "1"}, {"0", "1"}},
        {"unsubscribes an earlier one", 2, 0, {"0", "1", "2"}, {"1", "2"}},
        {"destroys the subject", 1, -1, {"0", "1"}, {}},
        {"subscribes another", 0, -2, {"0", "1", "2"}, {"0", "1", "2", "new"}},
    };
    for (const DuringNotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = std::make_unique<ObserverList<>>();
        Calls calls;
        std::vector<Subscription> tokens(3);
        bool acted = false;
        for (int i = 0; i < 3; ++i) {
            tokens[i] = list->subscribe([&, i] {
                calls.push_back(std::to_string(i));
                if (i != c.who || acted) {
                    return;
                }
                acted = true;
                if (c.target == -1) {
                    list.reset();
                } else if (c.target == -2) {
                    tokens.push_back(list->subscribe([&] { calls.push_back("new"); }));
                } else {
                    tokens[c.target].reset();
                }
            });
        }
        // The list is notified through a pointer taken before, as a subject that destroys
        // itself would be.
        ObserverList<>* subject = list.get();
        subject->notify();
        EXPECT_EQ(calls, c.first);
        calls.clear();
        if (list) {
            list->notify();
        }
        EXPECT_EQ(calls, c.second);
        tokens.clear();
    }
}

}  // namespace
}  // namespace velk::img
