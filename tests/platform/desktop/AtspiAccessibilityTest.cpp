// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/AtspiAccessibility.h"
#include "platform/linux/desktop/AtspiThread.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "dictation/FieldDetectionService.h"

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

// The focused element once it has the expected role (AT-SPI learns of focus changes a little after
// the application makes them).
std::optional<FocusedElement> focusedWithRole(Accessibility& accessibility, AccessibilityRole role) {
    std::optional<FocusedElement> element;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        element = accessibility.focusedElement();
        if (element && element->role == role) break;
        std::this_thread::sleep_for(50ms);
    }
    return element;
}

}  // namespace

TEST(AtspiAccessibility, APasswordFieldIsASecureField) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto accessibility = AtspiAccessibility::create();
    EXPECT_TRUE(accessibility->isProcessTrusted());
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));

    app.send("focus password");
    ASSERT_TRUE(app.waitFor("focused password"));
    const auto password = focusedWithRole(*accessibility, AccessibilityRole::passwordField);
    ASSERT_TRUE(password) << "AT-SPI reported no focused element";
    EXPECT_EQ(password->role, AccessibilityRole::passwordField) << password->roleName;
    EXPECT_TRUE(password->editable);
    EXPECT_EQ(FieldDetectionService::classify(password), FocusedFieldKind::secure);

    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));
    const auto text = focusedWithRole(*accessibility, AccessibilityRole::textField);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->role, AccessibilityRole::textField) << text->roleName;
    EXPECT_TRUE(text->editable);
    EXPECT_EQ(FieldDetectionService::classify(text), FocusedFieldKind::standard);

    app.send("focus button");
    ASSERT_TRUE(app.waitFor("focused button"));
    const auto button = focusedWithRole(*accessibility, AccessibilityRole::other);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->editable);
    EXPECT_EQ(FieldDetectionService::classify(button), FocusedFieldKind::other);
}

// The desktop's switch on the test session's own bus: read as the bus launcher holds it, turned on
// there, and left off again for the session's other tests.
TEST(AtspiAccessibility, TheDesktopSwitchIsReadAndTurnedOnOnTheSessionBus) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    auto setSwitch = [](bool on) {
        const std::string command = std::string(
                                        "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                        "org.freedesktop.DBus.Properties.Set string:org.a11y.Status "
                                        "string:IsEnabled variant:boolean:") +
                                    (on ? "true" : "false") + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    };
    ASSERT_TRUE(setSwitch(false));
    auto accessibility = AtspiAccessibility::create();
    EXPECT_TRUE(accessibility->hasAccessibilityService()) << "the session's bus starts the accessibility bus";
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), false);
    EXPECT_TRUE(accessibility->enableAssistiveTechnologies());
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), true);
    ASSERT_TRUE(setSwitch(false));
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), false);
}

// The thread every AT-SPI question runs on, on the test session's bus: a call that does not end
// (one waiting on a bus that fell silent) costs its caller the deadline, the next caller nothing
// (it is told at once that the thread is busy), and the quit no more than the stop bound.
TEST(AtspiAccessibility, ACallPastItsDeadlineHoldsNeitherTheNextCallNorTheQuit) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    using Unanswered = AtspiThread::Unanswered;
    auto thread = std::make_unique<AtspiThread>([] {}, [] {}, [](const std::string&) {});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<int>(thread->call<int>([] { return 7; })); }, 10s));
    EXPECT_EQ(std::get<int>(thread->call<int>([] { return 7; })), 7);

    std::promise<void> release;
    auto released = release.get_future().share();
    const auto asked = std::chrono::steady_clock::now();
    const auto late = thread->call<int>(
        [released] {
            released.wait();
            return 1;
        },
        100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    ASSERT_TRUE(std::holds_alternative<Unanswered>(late));
    EXPECT_EQ(std::get<Unanswered>(late), Unanswered::timedOut);

    const auto next = std::chrono::steady_clock::now();
    const auto refused = thread->call<int>([] { return 2; });
    EXPECT_LT(std::chrono::steady_clock::now() - next, 100ms);
    ASSERT_TRUE(std::holds_alternative<Unanswered>(refused));
    EXPECT_EQ(std::get<Unanswered>(refused), Unanswered::busy);

    const auto quit = std::chrono::steady_clock::now();
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quit, AtspiThread::kStopBound + 500ms);
    release.set_value();  // the thread, left to end on its own, ends
}
