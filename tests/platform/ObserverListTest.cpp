#include "platform/ObserverList.h"

#include <gtest/gtest.h>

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

// The observers of a notification are those registered when it began: one removed by an earlier
// observer still hears it, one added during it does not; both changes hold for the next one.
TEST(ObserverList, ChangesDuringANotificationApplyFromTheNextOne) {
    ObserverList<> list;
    std::vector<std::string> seen;
    ObserverList<>::Token second = 0;
    list.add([&] {
        seen.push_back("first");
        list.remove(second);
        list.add([&] { seen.push_back("added"); });
    });
    second = list.add([&] { seen.push_back("second"); });
    list.notify();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    seen.clear();
    list.notify();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "added"}));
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
