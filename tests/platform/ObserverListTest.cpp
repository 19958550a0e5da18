#include "platform/ObserverList.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <thread>
#include <vector>

using vantrel::platform::ObserverList;

TEST(ObserverList, NotifiesInRegistrationOrderUntilRemoved) {
    ObserverList<int> list;
    std::vector<std::string> seen;
    const auto first = list.add([&](int v) { seen.push_back("a" + std::to_string(v)); });
    list.add([&](int v) { seen.push_back("b" + std::to_string(v)); });
    list.notify(1);
    list.remove(first);
    list.remove(999);  // an unknown token is ignored
    list.notify(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
}

// An observer added during a notification first hears the next one; one removed by an earlier
// observer of the same notification is not called by it, nor later: views register callbacks that
// capture a raw `this` and remove them as they close.
TEST(ObserverList, ChangesDuringANotification) {
    ObserverList<> list;
    std::vector<std::string> seen;
    ObserverList<>::Token second = 0;
    list.add([&] {
        seen.push_back("first");
        list.remove(second);
        list.add([&] { seen.push_back("added"); });
    });
    second = list.add([&] { seen.push_back("second"); });
    list.add([&] { seen.push_back("third"); });
    list.notify();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"}));
    seen.clear();
    list.notify();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third", "added"}));
}

// The shape the views use: an object that removes its own observer as it is destroyed, destroyed
// by an earlier observer of the same notification.
TEST(ObserverList, ObjectDestroyedDuringANotificationIsNotCalled) {
    ObserverList<> list;
    struct View {
        ObserverList<>& list;
        std::vector<std::string>& log;
        ObserverList<>::Token token = 0;
        View(ObserverList<>& l, std::vector<std::string>& g) : list(l), log(g) {
            token = list.add([this] { log.push_back("view"); });
        }
        ~View() { list.remove(token); }
    };
    std::vector<std::string> log;
    std::unique_ptr<View> view;
    list.add([&] {
        log.push_back("closer");
        view.reset();
    });
    view = std::make_unique<View>(list, log);
    list.notify();
    EXPECT_EQ(log, (std::vector<std::string>{"closer"}));
}

TEST(ObserverList, ObserverMayRemoveItselfAndRunsOnTheNotifyingThread) {
    ObserverList<> list;
    std::thread::id ranOn;
    int calls = 0;
    ObserverList<>::Token self = 0;
    self = list.add([&] {
        ++calls;
        ranOn = std::this_thread::get_id();
        list.remove(self);
    });
    std::thread worker([&] { list.notify(); });
    const auto workerId = worker.get_id();
    worker.join();
    list.notify();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, workerId);
}
