// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/X11HotKeys.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "platform/linux/desktop/XTestKeyEvents.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

// A top-level window that says it belongs to Slack.
class SlackLikeWindow {
public:
    SlackLikeWindow() : display_(XOpenDisplay(nullptr)) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>("slack"), const_cast<char*>("Slack")};
        XSetClassHint(display_, window_, &hint);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~SlackLikeWindow() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Window window() const { return window_; }
    void activate() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_;
};

// An xterm that only waits, started for a test that ends it.
bool startXterm(pid_t& pid) {
    const char* argv[] = {"xterm", "-e", "sleep", "60", nullptr};
    return ::posix_spawnp(&pid, "xterm", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
}

// The active window once the program `pid` is in front; none if it does not come within 10 s.
std::optional<WindowId> frontWindowOf(X11Workspace& workspace, pid_t pid) {
    std::optional<WindowId> window;
    waitUntil(
        [&] {
            const auto front = workspace.frontmostApplication();
            if (!front || front->processIdentifier != pid) return false;
            window = workspace.activeWindow();
            return window.has_value();
        },
        10s);
    return window;
}

}  // namespace

TEST(X11Workspace, FrontmostApplicationAndActivations) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto workspace = X11Workspace::create(platform.loop);
    ASSERT_TRUE(workspace);
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));
    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));

    const auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, app.pid());
    EXPECT_TRUE(front->bundleIdentifier && !front->bundleIdentifier->empty());
    EXPECT_FALSE(front->isTerminal);

    std::vector<RunningApplication> activated;
    auto observer = workspace->observeActivations([&](const RunningApplication& a) { activated.push_back(a); });
    SlackLikeWindow slack;
    slack.activate();
    ASSERT_TRUE(pumpUntil(platform, [&] { return !activated.empty(); }, 5s));
    EXPECT_EQ(activated.back().bundleIdentifier, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(activated.back().localizedName, "Slack");
    EXPECT_EQ(workspace->frontmostApplication()->bundleIdentifier, "com.tinyspeck.slackmacgap");

    ASSERT_TRUE(workspace->activate(*front));
    ASSERT_TRUE(pumpUntil(platform, [&] { return activated.size() >= 2; }, 5s));
    EXPECT_EQ(activated.back().processIdentifier, app.pid());

    observer.reset();
    slack.activate();
    pumpFor(platform, 300ms);
    EXPECT_EQ(activated.size(), 2u);
}

// The user's presses count, whichever window has the keyboard; the paste chord Vantrel sends
// itself, a press its shortcut takes and a modifier alone do not.
TEST(X11Workspace, CountsTheUsersPressesButNotVantrelsOwnKeys) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto workspace = X11Workspace::create(platform.loop);
    auto keys = XTestKeyEvents::create();
    auto hotKeys = X11HotKeys::create(platform.loop);
    ASSERT_TRUE(workspace && keys && hotKeys);
    const auto tally = workspace->inputTally();
    ASSERT_TRUE(tally) << "the display reports no presses (XInput 2)";
    keys->reportSentKeysTo(tally);
    hotKeys->reportGrabbedPressesTo(tally);
    constexpr std::uint16_t kSpace = 49;
    auto shortcut = hotKeys->registerHotKey({kSpace, ModifierFlag::option}, true);
    ASSERT_TRUE(shortcut->isActive());
    const auto serial = [&] { return workspace->userInputSerial().value_or(0); };
    const auto start = serial();

    TestKeyboard user;
    ASSERT_TRUE(keys->postKeyPress(VirtualKey::v, ModifierFlag::command));
    user.press(XK_Alt_L);
    user.tap(XK_space);
    user.release(XK_Alt_L);
    user.tap(XK_Shift_L);
    // Reported after all of the above, on the same connection: once it counts, they were seen.
    user.tap(XK_a);
    EXPECT_TRUE(waitUntil([&] { return serial() == start + 1; })) << serial() - start;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(serial(), start + 1);

    XTestFakeButtonEvent(user.display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(user.display(), 1, False, CurrentTime);
    XFlush(user.display());
    EXPECT_TRUE(waitUntil([&] { return serial() == start + 2; })) << serial() - start;
}

// A window answers the question asked after keys were sent to it once its application has read
// them: at once while it runs, only after it resumes while it is stopped (as a busy one is late).
// A plain X window that does not take the question says so at once.
TEST(X11Workspace, AWindowAnswersOnceItsApplicationHasReadItsKeys) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto workspace = X11Workspace::create(platform.loop);
    auto keys = XTestKeyEvents::create();
    ASSERT_TRUE(workspace && keys);
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));
    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));
    const auto window = workspace->activeWindow();
    ASSERT_TRUE(window);

    using Answer = Workspace::WindowAnswer;
    const auto answer = [&](Window w) { return workspace->windowAnswer(w); };
    EXPECT_EQ(answer(*window), Answer::none) << "never asked";
    workspace->askWindowToAnswer(*window);
    EXPECT_TRUE(waitUntil([&] { return answer(*window) == Answer::answered; }));

    ::kill(app.pid(), SIGSTOP);
    ASSERT_TRUE(keys->postKeyPress(VirtualKey::c, ModifierFlag::command));
    workspace->askWindowToAnswer(*window);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(answer(*window), Answer::awaited) << "a stopped application answered";
    ::kill(app.pid(), SIGCONT);
    EXPECT_TRUE(waitUntil([&] { return answer(*window) == Answer::answered; }));

    SlackLikeWindow plain;
    workspace->askWindowToAnswer(plain.window());
    EXPECT_TRUE(waitUntil([&] { return answer(plain.window()) == Answer::none; }));
}

// Once a window has answered, its program is watched: idle in its event loop it is at rest after a
// second's looks, and stopped it is not (its keys are not done with). The display names the
// process whether the window takes the question (Qt's) or not (xterm's).
TEST(X11Workspace, AnAnsweringProgramIsAtRestIdleAndNotWhileStopped) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto workspace = X11Workspace::create(platform.loop);
    ASSERT_TRUE(workspace);
    using Activity = Workspace::ProgramActivity;
    // Looks a fiftieth of a second apart, as a paste's, for as long as it takes to tell.
    const auto watch = [&](WindowId window, Activity expected) {
        return waitUntil([&] {
            std::this_thread::sleep_for(20ms);
            return workspace->programActivity(window) == expected;
        });
    };
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));
    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));
    const auto window = workspace->activeWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(workspace->programActivity(*window), Activity::unknown) << "never asked";
    workspace->askWindowToAnswer(*window);
    ASSERT_TRUE(waitUntil([&] { return workspace->windowAnswer(*window) == Workspace::WindowAnswer::answered; }));
    EXPECT_EQ(workspace->programActivity(*window), Activity::atWork) << "told at rest before a second's looks";
    EXPECT_TRUE(watch(*window, Activity::atRest)) << "an idle Qt program";
    ::kill(app.pid(), SIGSTOP);
    EXPECT_TRUE(watch(*window, Activity::atWork)) << "a stopped one";
    ::kill(app.pid(), SIGCONT);
    EXPECT_TRUE(watch(*window, Activity::atRest));

    pid_t pid = -1;
    ASSERT_TRUE(startXterm(pid));
    const std::optional<WindowId> xterm = frontWindowOf(*workspace, pid);
    const bool mapped = xterm.has_value();
    if (mapped) {
        workspace->askWindowToAnswer(*xterm);
        EXPECT_TRUE(waitUntil([&] { return workspace->windowAnswer(*xterm) == Workspace::WindowAnswer::answered; }));
        EXPECT_TRUE(watch(*xterm, Activity::atRest)) << "an idle xterm";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(mapped) << "xterm never came to the front";
}

// Tk and xterm take no question: a window of theirs is told by its process, which the display
// names for it. Idle with nothing unread in its connection, it has read what it was sent; stopped,
// it has not read its keys; running again after that, it has; killed while stopped, it never did.
TEST(X11Workspace, AWindowThatTakesNoQuestionIsToldByItsStoppedProgram) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto workspace = X11Workspace::create(platform.loop);
    ASSERT_TRUE(workspace);
    pid_t pid = -1;
    ASSERT_TRUE(startXterm(pid));
    const std::optional<WindowId> window = frontWindowOf(*workspace, pid);
    const bool mapped = window.has_value();
    using Answer = Workspace::WindowAnswer;
    if (mapped) {
        workspace->askWindowToAnswer(*window);
        EXPECT_TRUE(waitUntil([&] { return workspace->windowAnswer(*window) == Answer::answered; }))
            << "running, with nothing unread in its connection: it has read all it was sent";
        ::kill(pid, SIGSTOP);
        workspace->askWindowToAnswer(*window);
        EXPECT_TRUE(waitUntil([&] { return workspace->windowAnswer(*window) == Answer::awaited; }));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(workspace->windowAnswer(*window), Answer::awaited);
        ::kill(pid, SIGCONT);
        EXPECT_TRUE(waitUntil([&] { return workspace->windowAnswer(*window) == Answer::answered; }));
        // Stopped again and killed: it answers no more, as a zombie nor once reaped. No question is
        // asked anew: one asked now is sent by the connection's thread in its own time, and a
        // process found already ended when it is sent tells nothing (none), as one unknown would.
        ::kill(pid, SIGSTOP);
        EXPECT_TRUE(waitUntil([&] { return workspace->windowAnswer(*window) == Answer::awaited; }));
        ::kill(pid, SIGKILL);
        siginfo_t ended{};
        ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
        EXPECT_EQ(workspace->windowAnswer(*window), Answer::awaited) << "a zombie";
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        EXPECT_EQ(workspace->windowAnswer(*window), Answer::awaited) << "reaped";
        EXPECT_TRUE(waitUntil([&] { return !workspace->windowFrame(*window); })) << "its window outlived it";
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(mapped) << "xterm never came to the front";
}
