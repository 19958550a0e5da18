#include "app/AlertActionTarget.h"
#include "app/AlertPresenter.h"
#include "app/NotificationNames.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {

AlertDescriptor alert(std::string title) {
    AlertDescriptor a;
    a.title = std::move(title);
    a.message = "m";
    a.primaryButton = "OK";
    return a;
}

struct AlertPresenterTest : ::testing::Test {
    MemoryPlatform platform;
    std::shared_ptr<AlertPresenter> presenter = AlertPresenter::create();
    std::vector<std::optional<std::string>> seen;  // title after each change, none when cleared

    AlertPresenterTest() {
        presenter->addObserver([this] {
            const auto& current = presenter->current();
            seen.push_back(current ? std::optional<std::string>(current->title) : std::nullopt);
        });
    }
};

struct RecordingTarget final : AlertActionTarget {
    std::vector<std::string> calls;
    void openURL(const std::string& url) override { calls.push_back("url " + url); }
    void openAccessibilitySettings() override { calls.push_back("accessibility"); }
    void openMicrophoneSettings() override { calls.push_back("microphone"); }
    void openSpeechRecognitionSettings() override { calls.push_back("speech"); }
};

}  // namespace

// Two alerts at one launch (a damaged file kept aside, then the model setup prompt): the second
// waits for the first to be answered instead of replacing it, and a dismiss reaches only its own.
TEST_F(AlertPresenterTest, AlertsWaitTheirTurnAndOnlyTheirOwnIdDismissesThem) {
    const auto a = alert("A");
    const auto b = alert("B");
    const auto c = alert("C");
    presenter->dismiss(a.id);  // nothing up: nothing happens
    presenter->present(a);
    presenter->present(b);
    presenter->present(c);
    EXPECT_EQ(presenter->current()->title, "A");
    ASSERT_EQ(presenter->waiting().size(), 2u);
    presenter->dismiss(c.id);  // a waiting alert withdrawn by its raiser never comes up
    presenter->dismiss(Uuid::random());
    EXPECT_EQ(presenter->current()->title, "A");
    presenter->dismiss(a.id);
    EXPECT_EQ(presenter->current()->title, "B");
    presenter->dismiss(a.id);  // late dismiss of the answered alert
    EXPECT_EQ(presenter->current()->title, "B");
    presenter->dismiss(b.id);
    EXPECT_FALSE(presenter->current());
    EXPECT_TRUE(presenter->waiting().empty());
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"A", "B", std::nullopt}));
}

// An alert whose words changed before the user answered it (a shortcut recorded meanwhile) takes
// the place of the old one, up or waiting; one already answered is not brought back.
TEST_F(AlertPresenterTest, AReplacedAlertKeepsItsPlace) {
    const auto a = alert("A");
    const auto b = alert("B");
    const auto c = alert("C");
    presenter->present(a);
    presenter->present(b);
    presenter->present(c);
    const auto b2 = alert("B2");
    presenter->replace(b.id, b2);
    ASSERT_EQ(presenter->waiting().size(), 2u);
    EXPECT_EQ(presenter->waiting().front().title, "B2");
    EXPECT_EQ(presenter->waiting().back().title, "C");
    const auto a2 = alert("A2");
    presenter->replace(a.id, a2);
    EXPECT_EQ(presenter->current()->title, "A2");
    presenter->dismiss(a2.id);
    presenter->replace(a2.id, alert("A3"));  // answered: stays answered
    EXPECT_EQ(presenter->current()->title, "B2");
    EXPECT_EQ(presenter->waiting().size(), 1u);
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"A", "A2", "B2"}));
}

// The same alert raised again (a permission missing at every press) is answered once, whether it
// is up or still waiting.
TEST_F(AlertPresenterTest, AnAlertSayingTheSameAsOneHeldIsNotQueuedAgain) {
    presenter->present(alert("Up"));
    presenter->present(alert("Microphone Permission Required"));
    presenter->present(alert("Microphone Permission Required"));
    presenter->present(alert("Up"));
    EXPECT_EQ(presenter->waiting().size(), 1u);
    auto other = alert("Microphone Permission Required");
    other.message = "another reason";
    presenter->present(other);
    EXPECT_EQ(presenter->waiting().size(), 2u);
}

TEST_F(AlertPresenterTest, PresentingTheSameDescriptorTwiceNotifiesOnce) {
    const auto a = alert("A");
    presenter->present(a);
    presenter->present(a);
    presenter->setCurrent(std::nullopt);
    presenter->setCurrent(std::nullopt);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(alert("A"), alert("A")) << "separately made alerts have their own ids";
}

TEST_F(AlertPresenterTest, AlertRaisedBeforeAnyWindowStaysPending) {
    presenter->present(alert("Microphone Permission Required"));
    // A window that starts observing later finds it.
    ASSERT_TRUE(presenter->current());
    EXPECT_EQ(presenter->current()->title, "Microphone Permission Required");
}

TEST_F(AlertPresenterTest, CallsFromOtherThreadsTakeEffectOnTheMainLoopInTheirOrder) {
    constexpr int kThreads = 6, kPerThread = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto a = alert(std::to_string(t) + ":" + std::to_string(i));
                const auto id = a.id;
                presenter->present(std::move(a));
                // Each thread withdraws its last alert right after raising it.
                if (i == kPerThread - 1) presenter->dismiss(id);
            }
        });
    // Drain on the main (test) thread while the workers are still posting.
    for (int spins = 0; spins < 1000 && presenter->waiting().size() < 10; ++spins) platform.loop->runUntilIdle();
    for (auto& th : threads) th.join();
    platform.loop->runUntilIdle();

    // Answering them one by one brings up every alert that was not withdrawn, each thread's in the
    // order that thread raised them.
    while (presenter->current()) presenter->dismiss(presenter->current()->id);
    std::map<int, int> next;
    int shown = 0;
    for (const auto& title : seen) {
        if (!title) continue;
        ++shown;
        const int t = std::stoi(title->substr(0, title->find(':')));
        const int i = std::stoi(title->substr(title->find(':') + 1));
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    EXPECT_EQ(shown, kThreads * (kPerThread - 1));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread - 1) << "thread " << t;
}

TEST_F(AlertPresenterTest, PresenterGoneBeforeTheHopRunsMeansNothingHappens) {
    std::thread([&] { presenter->present(alert("late")); }).join();
    std::weak_ptr<AlertPresenter> weak = presenter;
    presenter.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(platform.loop->runUntilIdle(), 1);
}

TEST(AlertAction, EqualityRules) {
    EXPECT_EQ(AlertAction::custom([] {}), AlertAction::custom([] { std::abort(); }));
    EXPECT_NE(AlertAction::openURL("https://a.example"), AlertAction::openURL("https://b.example"));
    EXPECT_EQ(AlertAction::postNotification("x"), AlertAction::postNotification("x"));
    EXPECT_NE(AlertAction::postNotification("x"), AlertAction::postNotification("y"));
    EXPECT_EQ(AlertAction::openMicrophoneSettings(), AlertAction::openMicrophoneSettings());
    EXPECT_NE(AlertAction::openMicrophoneSettings(), AlertAction::openSpeechRecognitionSettings());
    EXPECT_NE(AlertAction::navigateToSettings(), AlertAction::postNotification("navigateToSettings"));
}

TEST(AlertAction, PerformReachesTheRightEffect) {
    MemoryPlatform platform;
    RecordingTarget target;
    std::vector<std::string> posted;
    auto& center = platform::Platform::notifications();
    platform::ObserverRegistration a(center, center.addObserver("navigateToSettings", [&](auto&) { posted.push_back("nav"); }));
    platform::ObserverRegistration b(center, center.addObserver("custom.name", [&](auto& n) {
        EXPECT_FALSE(n.object.has_value());
        posted.push_back("custom.name");
    }));
    int called = 0;
    for (const auto& action : {AlertAction::openURL("https://example.org/help"), AlertAction::openAccessibilitySettings(),
                               AlertAction::openMicrophoneSettings(), AlertAction::openSpeechRecognitionSettings(),
                               AlertAction::navigateToSettings(), AlertAction::postNotification("custom.name"),
                               AlertAction::custom([&] { ++called; })})
        action.perform(target);
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"url https://example.org/help", "accessibility", "microphone", "speech"}));
    EXPECT_EQ(posted, (std::vector<std::string>{"nav", "custom.name"}));
    EXPECT_EQ(called, 1);

    // Without a desktop service the request is logged, never lost silently.
    AlertAction::openMicrophoneSettings().perform();
    EXPECT_TRUE(platform.log->contains("[WARNING] Alert action could not open the Microphone settings"));
}

TEST_F(AlertPresenterTest, DeleteConfirmationClearsTheAlertBeforeTheDeletionRuns) {
    bool alertGoneWhenDeleting = false;
    AlertDescriptor confirm;
    confirm.title = "Delete \"Signature\"?";
    confirm.message = "This saved text will be permanently removed.";
    confirm.primaryButton = "Delete";
    confirm.secondaryButton = "Cancel";
    confirm.primaryAction = AlertAction::custom([&] { alertGoneWhenDeleting = !presenter->current(); });
    confirm.isDestructive = true;
    presenter->present(confirm);

    // What the main window does for a button press: dismiss first, then perform.
    const auto shown = *presenter->current();
    presenter->dismiss(shown.id);
    shown.primaryAction->perform();
    EXPECT_TRUE(alertGoneWhenDeleting);
}
