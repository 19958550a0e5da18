/*
 * Checks that a posted notification reaches the observers registered under its name, and that
 * removal holds whether it is done by token, by another observer in mid-delivery, or by a
 * registration object leaving its scope.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace vantrel::platform;

TEST(NotificationCenter, DeliversByNameWithUserInfoAndStopsAfterRemoval) {
    NotificationCenter center;
    std::vector<std::string> seen;
    auto token = center.addObserver("aiProviderFallback", [&](const Notification& n) {
        seen.push_back(n.userInfo.at("reason"));
    });
    center.addObserver("other", [&](const Notification&) { seen.push_back("wrong"); });
    center.post({"aiProviderFallback", {}, {{"reason", "vantrel_ai_failed"}}});
    center.removeObserver(token);
    center.post({"aiProviderFallback", {}, {{"reason", "again"}}});
    EXPECT_EQ(seen, (std::vector<std::string>{"vantrel_ai_failed"}));
}

TEST(NotificationCenter, ObserverMayRemoveAnotherDuringDelivery) {
    NotificationCenter center;
    int secondCalls = 0;
    NotificationCenter::Token second = 0;
    // The lambda reads `second` when the post runs, by which time the next line has stored the
    // real token; the observer it removes was still registered when delivery began.
    center.addObserver("n", [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("n", [&](const Notification&) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, RegistrationRemovesItsObserverWhenDestroyed) {
    NotificationCenter center;
    int calls = 0;
    {
        ObserverRegistration reg(center, center.addObserver("n", [&](const Notification&) { ++calls; }));
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(calls, 1);
}
