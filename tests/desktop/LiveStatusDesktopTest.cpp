// build/vantrel telling the truth while the user watches: the Dictate page follows a sound server
// that stops while it is open, also after the user went to another page and back; the Try It step
// is not READY without one and a press that fails is seen in the onboarding; Check for Updates from
// the status item shows its answer after the window that held the last one closed; a notice nobody
// saw comes up at the next launch; a late answer about the accessibility switch is not taken for
// "off"; a session bus without an accessibility service is named as such. Every sound server here
// is the test's own (a private runtime folder and socket), never the run's shared one.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "ai/ScopedEnvironment.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::desktop {
namespace {

using accessible::Node;
using accessible::waitFor;
using SteadyClock = std::chrono::steady_clock;
// Set for the applications a test starts, put back afterwards.
using ScopedVariable = vantrel::testing::ScopedEnvironment;

// A PulseAudio server of the test's own: a private runtime folder and socket, one null sink whose
// monitor is the microphone. Stopped by its process id; started again on the same socket.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const fs::path& folder) : folder_(folder / "pulse") {
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(folder_ / "server.pa")
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << (folder_ / "native").string()
            << "\n"
            << "load-module module-null-sink sink_name=status_mic\n"
            << "set-default-source status_mic.monitor\n";
        start();
    }
    ~PrivateSoundServer() { stop(); }

    void start() {
        const auto config = folder_ / "server.pa";
        const std::string here = folder_.string();
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/pulseaudio", "-n", "-F", config.string(), "--daemonize=no",
                                     "--exit-idle-time=-1", "--system=false", "--log-target=file:" + here + "/log"},
            // No session bus: the server must not announce itself where the run's shared one does.
            std::vector<std::string>{"HOME=" + here, "XDG_CONFIG_HOME=" + here, "XDG_RUNTIME_DIR=" + here,
                                     "PULSE_RUNTIME_PATH=" + here, "PULSE_STATE_PATH=" + here,
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + here + "/no-bus"},
            folder_ / "output.txt");
        if (!waitFor([&] { return answers(); }, Seconds{15}))
            throw std::runtime_error("the private PulseAudio did not start: " +
                                     shellOutput("cat '" + here + "/output.txt.err' '" + here + "/log'"));
    }

    std::string address() const { return "unix:" + (folder_ / "native").string(); }
    bool answers() const {
        return shellOutput("pactl -s " + address() + " info 2>/dev/null").find("Server Name") != std::string::npos;
    }
    void stop() {
        if (process_ && process_->running()) process_->stop(SIGTERM, Seconds{10});
    }

private:
    fs::path folder_;
    std::unique_ptr<BackgroundProcess> process_;
};

// Every shown label of the application, in tree order.
std::vector<std::string> shownLabels(const Node& app) {
    std::vector<Node> labels;
    accessible::collect(
        app, [](const Node& n) { return n.role() == ATSPI_ROLE_LABEL && n.has(ATSPI_STATE_SHOWING); }, labels);
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.name());
    return out;
}

// The status text under a row's title on the Dictate page: the label that follows it.
std::string rowStatus(const std::vector<std::string>& labels, const std::string& row) {
    for (std::size_t i = 0; i + 1 < labels.size(); ++i)
        if (labels[i] == row) return labels[i + 1];
    return {};
}

bool windowShown(const Node& app, const std::string& title) {
    for (int i = 0; i < app.childCount(); ++i) {
        Node w = app.child(i);
        if (w && w.name() == title && w.has(ATSPI_STATE_SHOWING)) return true;
    }
    return false;
}

// The X id of the shown window of that title at least 600 pixels wide: the status item's stand-in
// button and its popover are windows named "Vantrel" too.
std::string windowId(const std::string& title) {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '^" + title + "$'"));
    for (std::string id; std::getline(ids, id);) {
        const auto geometry = shellOutput("xdotool getwindowgeometry " + id);
        const auto at = geometry.find("Geometry: ");
        if (!id.empty() && at != std::string::npos && std::atoi(geometry.c_str() + at + 10) >= 600) return id;
    }
    return {};
}

// Asks the window manager to close the window, as its title bar's close button does.
void closeWindow(const std::string& id) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(id));
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // on the user's behalf
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XCloseDisplay(display);
}

// A shown window named "Vantrel" of this size class, and where it stands: the status item's
// stand-in button (32 x 32, the test desktop has no tray) or its popover (narrower than the main
// window).
struct ShownWindow {
    std::string id;
    int x = 0, y = 0;
};
std::optional<ShownWindow> vantrelWindow(bool button) {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '^Vantrel$'"));
    for (std::string id; std::getline(ids, id);) {
        const auto shell = shellOutput("xdotool getwindowgeometry --shell " + id);
        const auto value = [&](const char* key) {
            const auto at = shell.find(std::string(key) + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::strlen(key) + 1);
        };
        const bool isButton = value("WIDTH") == 32 && value("HEIGHT") == 32;
        if (!id.empty() && (button ? isButton : !isButton && value("WIDTH") < 600))
            return ShownWindow{id, value("X"), value("Y")};
    }
    return std::nullopt;
}

// Opens the status item's popover and clicks one of its rows, as a user does. The row is found on
// the accessibility bus once; later clicks reuse where it lies in the popover, as the bus does not
// always list the popover again once the main window has closed.
class PopoverRow {
public:
    PopoverRow(const Node& vantrel, std::string name) : vantrel_(vantrel), name_(std::move(name)) {}
    bool click() {
        const auto button = vantrelWindow(true);
        if (!button) return false;
        shellOutput("xdotool mousemove --window " + button->id + " 16 16 click 1");
        std::optional<ShownWindow> popover;
        if (!waitFor([&] { return bool(popover = vantrelWindow(false)); }, Seconds{10})) return false;
        if (!offset_) {
            Node row;
            if (!waitFor([&] { return bool(row = accessible::find(vantrel_, name_)); }, Seconds{10})) return false;
            const auto e = row.extents();
            offset_ = std::make_pair(e.x + e.width / 2 - popover->x, e.y + e.height / 2 - popover->y);
        }
        shellOutput("xdotool mousemove " + std::to_string(popover->x + offset_->first) + " " +
                    std::to_string(popover->y + offset_->second) + " click 1");
        return true;
    }

private:
    Node vantrel_;
    std::string name_;
    std::optional<std::pair<int, int>> offset_;
};

// The desktop's accessibility switch as the accessibility bus's launcher keeps it, and setting it,
// as a desktop's settings do.
std::string accessibilitySwitchReply() {
    return shellOutput(
        "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
        "org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null");
}
void setAccessibilitySwitch(bool on) {
    shellOutput(std::string("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                            "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "
                            "variant:boolean:") +
                (on ? "true" : "false"));
}

// The accessibility bus's launcher of the test's session held still (SIGSTOP) for as long as this
// lives, as a loaded machine holds it: it answers nothing until it goes on. Its process id is the
// session bus's answer for the name it owns.
class StalledLauncher {
public:
    StalledLauncher() {
        const auto reply = shellOutput(
            "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus");
        const auto at = reply.find("uint32 ");
        if (at != std::string::npos) pid_ = std::atoi(reply.c_str() + at + 7);
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    ~StalledLauncher() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    bool stalled() const { return pid_ > 0; }

private:
    int pid_ = 0;
};

class LiveStatus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        atspi_init();
    }
    static Node vantrel() {
        Node app;
        waitFor([&] { return bool(app = accessible::vantrelApplication()); });
        return app;
    }
    // Starts `app` with `sound` as its sound server and microphone; the application, once its
    // Dictate page says the microphone is granted (none when it never does).
    static Node startWithOwnSoundServer(DesktopSession& app, const PrivateSoundServer& sound) {
        const ScopedVariable server("PULSE_SERVER", sound.address());
        const ScopedVariable source("PULSE_SOURCE", "status_mic.monitor");
        app.start();
        const Node started = vantrel();
        if (!waitFor([&] { return rowStatus(shownLabels(started), "Microphone") == "Granted"; })) return Node();
        return started;
    }
};

}  // namespace

// The Dictate page open, the sound server stops: within a few seconds the microphone row, the
// summary and the footer say dictation cannot work, and the row no longer says "Granted"; so does
// the status item's popover. Then Check for Updates from the status item, asked again after the
// window holding its first answer closed, still shows its answer.
TEST_F(LiveStatus, TheDictatePageFollowsASoundServerThatStops) {
    DesktopSession app;
    PrivateSoundServer sound(app.home());
    const Node vantrel = startWithOwnSoundServer(app, sound);
    ASSERT_TRUE(vantrel) << app.log();
    // Waited for, as every text the page redraws: it makes its rows and status anew on each change
    // of the application's state, and a walk of the accessibility tree across one (slow on a
    // loaded machine) can miss a label that is being replaced.
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Ready"); }, Seconds{10}));
    saveScreenshot("live-status-dictate-sound-server-running");

    const auto stopped = SteadyClock::now();
    sound.stop();
    ASSERT_FALSE(sound.answers());
    ASSERT_TRUE(waitFor([&] { return rowStatus(shownLabels(vantrel), "Microphone") == "No audio input"; }, Seconds{8}))
        << accessible::dump(vantrel);
    std::printf("the page said so %.1f s after the sound server stopped\n",
                std::chrono::duration<double>(SteadyClock::now() - stopped).count());
    const auto labels = shownLabels(vantrel);
    EXPECT_EQ(rowStatus(labels, "Speech Recognition"), "Granted");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "1 item stops dictation."), labels.end())
        << accessible::dump(vantrel);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Cannot dictate"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "Ready"), labels.end());
    saveScreenshot("live-status-dictate-sound-server-stopped");

    // The status item's popover says so too, in its own words.
    const auto button = vantrelWindow(true);
    ASSERT_TRUE(button);
    shellOutput("xdotool mousemove --window " + button->id + " 16 16 click 1");
    std::optional<ShownWindow> popover;
    ASSERT_TRUE(waitFor([&] { return bool(popover = vantrelWindow(false)); }, Seconds{10}));
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Microphone: No audio input"); }, Seconds{5}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(accessible::showsText(vantrel, "Vantrel menu - Cannot dictate"));
    EXPECT_FALSE(accessible::showsText(vantrel, "Write with your voice"));
    saveScreenshot("live-status-popover-sound-server-stopped");
    shellOutput("xdotool key Escape");
    ASSERT_TRUE(waitFor([&] { return !vantrelWindow(false); }, Seconds{5}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // see kReopenGuard below

    PopoverRow updates(vantrel, "Check for Updates");
    ASSERT_TRUE(updates.click()) << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Check for Updates"); }, Seconds{10}));
    const std::string mainWindow = windowId("Vantrel");
    ASSERT_FALSE(mainWindow.empty());
    closeWindow(mainWindow);
    ASSERT_TRUE(waitFor([&] { return windowId("Vantrel").empty(); }, Seconds{10}));
    // A click on the status item just after its popover closed is taken for the click that closed
    // it (MenuBarController::kReopenGuard); a user is never that quick.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(updates.click());
    EXPECT_TRUE(waitFor(
        [&] { return !shellOutput("xdotool search --onlyvisible --name '^Check for Updates$'").empty(); }, Seconds{10}))
        << "the answer went with the window";
    saveScreenshot("live-status-check-for-updates-again");
    EXPECT_EQ(app.quit(), 0);
}

// Whether the window's picture changes within a second: on the Dictate page only the waveform
// moves by itself.
bool windowMoves(const std::string& id) {
    const std::string grab = "xwd -id " + id + " -silent 2>/dev/null | md5sum";
    const std::string first = shellOutput(grab);
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (shellOutput(grab) != first) return true;
    }
    return false;
}

// Another page and back, History and then Saved Text: the Dictate page, made anew each time, says
// within seconds that the sound server stopped and that it is back, and its waveform moves.
TEST_F(LiveStatus, TheDictatePageFollowsTheSoundServerAfterAnotherPage) {
    DesktopSession app;
    PrivateSoundServer sound(app.home());
    const Node vantrel = startWithOwnSoundServer(app, sound);
    ASSERT_TRUE(vantrel) << app.log();
    const auto microphone = [&] { return rowStatus(shownLabels(vantrel), "Microphone"); };
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = windowId("Vantrel")).empty(); }, Seconds{10}));

    for (const std::string other : {"History", "Saved Text"}) {
        SCOPED_TRACE(other);
        ASSERT_TRUE(accessible::click(vantrel, other)) << accessible::dump(vantrel);
        ASSERT_TRUE(waitFor([&] { return microphone().empty(); }, Seconds{10})) << "the Dictate page stayed";
        ASSERT_TRUE(accessible::click(vantrel, "Dictate"));
        ASSERT_TRUE(waitFor([&] { return microphone() == "Granted"; }, Seconds{10})) << accessible::dump(vantrel);
        EXPECT_TRUE(windowMoves(window)) << "the waveform stands still";

        auto since = SteadyClock::now();
        sound.stop();
        ASSERT_TRUE(waitFor([&] { return microphone() == "No audio input"; }, Seconds{8})) << accessible::dump(vantrel);
        std::printf("after %s: the stop said %.1f s after it, ", other.c_str(),
                    std::chrono::duration<double>(SteadyClock::now() - since).count());
        EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Cannot dictate"); }, Seconds{10}));
        EXPECT_FALSE(accessible::showsText(vantrel, "Everything is set up and ready to dictate."));
        saveScreenshot("live-status-dictate-after-" + std::string(other == "History" ? "history" : "saved-text") +
                       "-sound-server-stopped");

        since = SteadyClock::now();
        sound.start();
        ASSERT_TRUE(waitFor([&] { return microphone() == "Granted"; }, Seconds{8})) << accessible::dump(vantrel);
        std::printf("its return %.1f s after it\n", std::chrono::duration<double>(SteadyClock::now() - since).count());
        EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Ready"); }, Seconds{10}));
        EXPECT_TRUE(windowMoves(window)) << "the waveform stands still";
    }
    EXPECT_EQ(app.quit(), 0);
}

// No sound server at the Try It step: it does not say READY but what is missing, and a press of the
// shortcut there fails over the onboarding, in words about this desktop, with the keyboard on the
// alert; the main window does not open behind it.
TEST_F(LiveStatus, TheTryItStepWithoutASoundServer) {
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    const ScopedVariable server("PULSE_SERVER", "unix:" + (app.home() / "no-sound-server").string());
    app.start();
    const Node vantrel = LiveStatus::vantrel();
    ASSERT_TRUE(vantrel) << app.log();
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Welcome to Vantrel"); })) << app.log();
    for (const char* next : {"Set Up Vantrel", "Continue Anyway", "Use Built-in Polishing", "Continue"})
        ASSERT_TRUE(accessible::activate(vantrel, next, ATSPI_ROLE_PUSH_BUTTON)) << next << "\n"
                                                                                 << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "MICROPHONE NOT READY"); }, Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_FALSE(accessible::showsText(vantrel, "READY"));
    saveScreenshot("live-status-try-it-without-a-sound-server");

    DesktopSession::pressKeys("alt+space");
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Failed to Start Dictation"); }, Seconds{10})) << app.log();
    EXPECT_TRUE(windowShown(vantrel, "Welcome to Vantrel"));
    std::vector<Node> said;
    accessible::collect(
        vantrel, [](const Node& n) { return n.name().find("Start PulseAudio") != std::string::npos; }, said);
    EXPECT_FALSE(said.empty()) << accessible::dump(vantrel);
    EXPECT_EQ(app.log().find("Audio input node"), std::string::npos);
    saveScreenshot("live-status-try-it-press-failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(windowId("Vantrel").empty()) << "the main window opened behind the onboarding";
    EXPECT_NE(shellOutput("xdotool getactivewindow getwindowname").find("Failed to Start Dictation"),
              std::string::npos);
    DesktopSession::pressKeys("Return");
    EXPECT_TRUE(waitFor([&] { return !windowShown(vantrel, "Failed to Start Dictation"); }, Seconds{10}))
        << "Return did not answer the alert";
    EXPECT_TRUE(windowShown(vantrel, "Welcome to Vantrel"));
    EXPECT_EQ(app.quit(), 0);
}

// A damaged settings file brings the onboarding back with a notice that the file was kept aside.
// Quit before answering it, and the next launch shows it again; answered, it is gone for good.
TEST_F(LiveStatus, ANoticeNeverSeenIsShownAtTheNextLaunch) {
    DesktopSession::Options options;
    options.freshInstall = true;
    DesktopSession app(options);
    const auto defaults = app.home() / "config" / "Vantrel" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << "{\"appSettings\": {\"transcribeShortcut\": ";  // cut short
    const std::string title = "Settings could not be read";

    app.start();
    Node vantrel = LiveStatus::vantrel();
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, title); })) << accessible::dump(vantrel) << app.log();
    EXPECT_TRUE(windowShown(vantrel, "Welcome to Vantrel")) << "shown over the onboarding";
    saveScreenshot("live-status-kept-aside-notice");
    EXPECT_EQ(app.quit(), 0);

    app.start();
    vantrel = LiveStatus::vantrel();
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, title); })) << "not shown again\n" << app.log();
    ASSERT_TRUE(accessible::activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON));
    ASSERT_TRUE(waitFor([&] { return !windowShown(vantrel, title); }, Seconds{10}));
    EXPECT_EQ(app.quit(), 0);

    app.start();
    vantrel = LiveStatus::vantrel();
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Welcome to Vantrel"); }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(windowShown(vantrel, title)) << "shown once more after it was answered";
    EXPECT_EQ(app.quit(), 0);
}

// The desktop's accessibility switch is on and its launcher answers late (held still, as on a
// loaded machine): the Accessibility row keeps saying "Granted" rather than "Off" with a Grant
// button for as long as the answers are late, and still follows the switch turned off afterwards.
TEST_F(LiveStatus, ALateAnswerAboutTheAccessibilitySwitchIsNoOff) {
    const bool wasOn = accessibilitySwitchReply().find("boolean true") != std::string::npos;
    setAccessibilitySwitch(true);
    DesktopSession app;
    app.start();
    const Node vantrel = LiveStatus::vantrel();
    ASSERT_TRUE(vantrel) << app.log();
    ASSERT_TRUE(waitFor([&] { return rowStatus(shownLabels(vantrel), "Accessibility") == "Granted"; }))
        << accessible::dump(vantrel);
    {
        StalledLauncher launcher;
        ASSERT_TRUE(launcher.stalled());
        std::vector<std::string> said;  // every status the row showed meanwhile, once each
        const auto until = SteadyClock::now() + std::chrono::seconds(7);  // three reads and more
        while (SteadyClock::now() < until) {
            const auto status = rowStatus(shownLabels(vantrel), "Accessibility");
            if (std::find(said.begin(), said.end(), status) == said.end()) said.push_back(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(said, std::vector<std::string>{"Granted"});
    }
    setAccessibilitySwitch(false);
    EXPECT_TRUE(waitFor([&] { return rowStatus(shownLabels(vantrel), "Accessibility") == "Off"; }, Seconds{8}))
        << accessible::dump(vantrel);
    setAccessibilitySwitch(wasOn);
    EXPECT_EQ(app.quit(), 0);
}

// A session bus without the accessibility bus's launcher: the launch says this desktop has no
// accessibility service, and nothing claims to turn one on.
TEST_F(LiveStatus, ASessionBusWithoutAnAccessibilityService) {
    DesktopSession app;
    BareSessionBus bus(app.home());
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    app.start();
    EXPECT_TRUE(app.waitForLog("This desktop has no accessibility service", Seconds{10})) << app.log();
    EXPECT_EQ(app.log().find("Desktop accessibility turned on"), std::string::npos);
    saveScreenshot("live-status-dictate-without-an-accessibility-service");
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace vantrel::desktop
