/*
 * Exercises WindowFocusReturn::returnKeyboardTo on a simulated workspace whose clock moves only
 * when a test advances the loop. Each test arranges the windows and how activation requests are
 * treated, calls ask, then runs the loop and reads the callback's result from answer. An empty
 * answer means the callback has not run, which differs from an answer of false.
 */
#include "dictation/WindowFocusReturn.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableWorkspace.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel {
namespace {

using platform::WindowId;
using platform::memory::SettableWorkspace;

constexpr WindowId kEditor = 0x2a00007;
constexpr WindowId kOther = 0x3c00002;

struct WindowFocus : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<SettableWorkspace> workspace = std::make_shared<SettableWorkspace>(platform.loop);
    std::optional<bool> answer;

    void SetUp() override {
        workspace->addWindow(kEditor, {0, 0, 800, 600});
        workspace->addWindow(kOther, {100, 100, 800, 600});
        // Starting with the other window in front means kEditor has to be activated unless a test
        // puts it in front first.
        workspace->setActiveWindow(kOther);
    }
    void ask(WindowId window) {
        WindowFocusReturn::returnKeyboardTo(workspace, window, [this](bool active) { answer = active; });
        // This tests whether the optional is empty, so an early false fails here as well as an
        // early true. A second ask in one test therefore needs answer reset first.
        EXPECT_FALSE(answer) << "never answered inside the call";
    }
    void after(double seconds) { platform.loop->advance(platform::Duration(seconds)); }
};

TEST_F(WindowFocus, AnswersOnceTheWindowIsActive) {
    workspace->setWindowActivation(SettableWorkspace::WindowActivation::deferred);
    ask(kEditor);
    after(0.1);
    EXPECT_FALSE(answer) << "the window manager has not acted yet";
    workspace->setActiveWindow(kEditor);
    after(0.02);
    EXPECT_EQ(answer, true);
    EXPECT_EQ(workspace->windowActivations().front(), kEditor);
}

TEST_F(WindowFocus, AlreadyActiveNeedsNoRequest) {
    workspace->setActiveWindow(kEditor);
    ask(kEditor);
    platform.loop->runUntilIdle();
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(workspace->windowActivations().empty());
}

TEST_F(WindowFocus, RefusedActivationFailsWithinTheLimitAfterAskingAgain) {
    workspace->setWindowActivation(SettableWorkspace::WindowActivation::deferred);
    ask(kEditor);
    // Stops 0.05 s short of the limit; the next 0.1 s ends 0.05 s past it, so the failure must
    // fall between the two.
    after(WindowFocusReturn::kLimit.count() - 0.05);
    EXPECT_FALSE(answer);
    after(0.1);
    EXPECT_EQ(answer, false);
    EXPECT_GE(workspace->windowActivations().size(), 4u) << "the request is repeated while waiting";
    EXPECT_EQ(workspace->activeWindow(), kOther);
}

TEST_F(WindowFocus, AWindowThatIsGoneFails) {
    workspace->removeWindow(kEditor);
    ask(kEditor);
    platform.loop->runUntilIdle();
    EXPECT_EQ(answer, false);

    // Closed while waiting.
    answer.reset();
    workspace->addWindow(kEditor, {0, 0, 800, 600});
    workspace->setWindowActivation(SettableWorkspace::WindowActivation::deferred);
    ask(kEditor);
    workspace->removeWindow(kEditor);
    // One repeat interval plus a margin: the closed window must be noticed by the first repeat.
    after(WindowFocusReturn::kRepeatInterval.count() + 0.05);
    EXPECT_EQ(answer, false);
}

}  // namespace
}  // namespace vantrel
