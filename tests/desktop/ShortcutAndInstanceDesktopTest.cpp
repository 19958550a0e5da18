// build/vantrel on a display whose window manager is openbox with its stock key bindings, which
// take Alt+Space (Vantrel's default dictation shortcut) for the window menu: the first run says so
// in onboarding, the user records another shortcut there through the accessibility tree and the
// keyboard, and that shortcut dictates into a Tk entry, then and at the next launch. And: a second
// launch brings the running Vantrel forward and ends at once, touching nothing of the first's,
// also in odd sessions (no D-Bus, no runtime folder, the temporary folder's name taken, a folder
// where the lock file belongs), where it never starts a second Vantrel.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "ScratchFolderTest.h"
#include "platform/Ascii.h"
#include "support/KeyboardLayout.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::desktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSentence = "please send the quarterly report to the finance team before noon today";

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

bool waitFor(const std::function<bool()>& done, Seconds timeout = Seconds{30}) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

int countRecognisedWords(const std::string& text) {
    int found = 0;
    for (const char* word : {"send", "quarterly", "report", "finance", "team", "today"})
        found += platform::asciiLowercased(text).find(word) != std::string::npos;
    return found;
}

// A Tk entry in another process, raised and focused; what it holds is written to a file. With
// `showControlShiftKeys` a letter pressed with Ctrl and Shift is written into it as "<letter>": the
// key reached it (Ctrl+V alone still pastes).
class TkEntry {
public:
    explicit TkEntry(const fs::path& folder, bool showControlShiftKeys = false)
        : file_(folder / "tk-entry.txt"), title_("Vantrel Tk Entry " + std::to_string(::getpid())) {
        const auto script = folder / "tk-entry.tcl";
        std::ofstream(script) << "wm title . {" << title_ << "}\n"
                              << "entry .e -width 60\npack .e -padx 12 -pady 12\nfocus .e\n"
                              << (showControlShiftKeys ? "bind .e <Control-Shift-Key> {if {[string length %K] == 1} "
                                                         "{.e insert end <%K>}; break}\n"
                                                       : "")
                              << "proc save {} { set f [open {" << file_.string()
                              << "} w]; puts -nonewline $f [.e get]; "
                              << "close $f; after 100 save }\nafter 100 save\n";
        process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/usr/bin/wish", script.string()},
                                                       std::vector<std::string>{}, folder / "tk-output.txt");
        shellOutput("xdotool search --sync --name '" + title_ + "' windowactivate --sync");
    }
    ~TkEntry() { process_->stop(SIGTERM, Seconds{5}); }

    std::string text() const { return readFile(file_); }

    std::string waitForText(Seconds timeout) const {
        std::string last;
        waitFor(
            [&] {
                const auto now = readFile(file_);
                const bool settled = !now.empty() && now == last;
                last = now;
                return settled;
            },
            timeout);
        return last;
    }

private:
    fs::path file_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

using accessible::Node;

Node vantrelApplication() {
    Node desktop(atspi_get_desktop(0));
    for (int i = 0; i < desktop.childCount(); ++i) {
        Node app = desktop.child(i);
        if (app && platform::asciiLowercased(app.name()) == "vantrel" && app.childCount() > 0) return app;
    }
    return Node();
}

Node find(const Node& node, const std::function<bool(const Node&)>& wanted, int depth = 0) {
    if (!node || depth > 40) return Node();
    if (wanted(node)) return node;
    for (int i = 0; i < node.childCount(); ++i)
        if (Node found = find(node.child(i), wanted, depth + 1)) return found;
    return Node();
}

Node shown(const Node& app, AtspiRole role, const std::string& name) {
    return find(app, [&](const Node& n) {
        return n.role() == role && n.name() == name && n.has(ATSPI_STATE_SHOWING) && n.has(ATSPI_STATE_ENABLED);
    });
}

bool windowShown(const Node& app, const std::string& title) {
    for (int i = 0; i < app.childCount(); ++i) {
        Node w = app.child(i);
        if (w && w.name() == title && w.has(ATSPI_STATE_SHOWING)) return true;
    }
    return false;
}

// The started application on the accessibility bus, its first-run window shown.
void waitForTheWelcome(const DesktopSession& app, Node& vantrel) {
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Welcome to Vantrel"); })) << app.log();
}

bool press(const Node& app, const std::string& name) {
    Node target = shown(app, ATSPI_ROLE_PUSH_BUTTON, name);
    if (!target) return false;
    AtspiAction* action = atspi_accessible_get_action_iface(target.object);
    if (!action) return false;
    const bool done = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return done;
}

// The push buttons the window shows and which of them can be pressed: it changes once a press
// has taken effect (another step, or the way on enabled after a choice).
std::set<std::pair<std::string, bool>> buttonsShown(const Node& vantrel) {
    std::vector<Node> found;
    accessible::collect(vantrel, [](const Node& n) {
        return n.role() == ATSPI_ROLE_PUSH_BUTTON && n.has(ATSPI_STATE_SHOWING);
    }, found);
    std::set<std::pair<std::string, bool>> buttons;
    for (const Node& n : found) buttons.emplace(n.name(), n.has(ATSPI_STATE_ENABLED));
    return buttons;
}

// Through onboarding's steps to the try-it step, whatever the machine offers on the way; true when
// one of them offered the built-in polishing and it was taken. After each press the walk waits for
// the window to take it, not for a count of pauses: on a loaded machine a press takes effect
// seconds later, and a walk of the tree takes seconds, so a fixed number of looks ran out before
// the last step.
bool walkToTheTryItStep(const Node& vantrel) {
    bool builtIn = false;
    const auto atTheTryItStep = [&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Record a New Shortcut")); };
    while (!atTheTryItStep()) {
        std::set<std::pair<std::string, bool>> before;
        std::string pressed;
        const bool wayOn = waitFor([&] {
            for (const char* next : {"Set Up Vantrel", "Use Built-in Polishing", "Use", "Continue"}) {
                if (!shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, next)) continue;
                before = buttonsShown(vantrel);
                if (!press(vantrel, next)) continue;
                pressed = next;
                return true;
            }
            return atTheTryItStep();
        });
        if (!wayOn) {
            ADD_FAILURE() << "an onboarding step offers no way on\n" << accessible::dump(vantrel);
            break;
        }
        builtIn = builtIn || pressed == "Use Built-in Polishing";
        if (!pressed.empty() && !waitFor([&] { return buttonsShown(vantrel) != before; })) {
            ADD_FAILURE() << "the onboarding did not take " << pressed << "\n" << accessible::dump(vantrel);
            break;
        }
    }
    return builtIn;
}

// Records Ctrl+Alt+D on the try-it step's recorder; true once the step names it.
bool recordCtrlAltD(const Node& vantrel) {
    if (!press(vantrel, "Record a New Shortcut")) return false;
    if (!waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Press a shortcut")); }, Seconds{5}))
        return false;
    DesktopSession::pressKeys("ctrl+alt+d");
    return waitFor(
        [&] {
            return bool(shown(vantrel, ATSPI_ROLE_LABEL,
                              "Hold Ctrl + Alt + D in any text field, speak naturally, then release."));
        },
        Seconds{10});
}

// The X window of Vantrel's main window while it is mapped, as the window manager sees it.
// (Without a tray on this desktop the status item is a small window of the same name.)
std::string visibleMainWindow() {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '^Vantrel$'"));
    std::string id;
    while (std::getline(ids, id)) {
        if (id.empty()) continue;
        const auto geometry = shellOutput("xdotool getwindowgeometry " + id);
        const auto at = geometry.find("Geometry: ");
        if (at != std::string::npos && std::atoi(geometry.c_str() + at + 10) >= 300) return id;
    }
    return {};
}

class ShortcutAndInstance : public ScratchFolderTest {
protected:
    ShortcutAndInstance() : ScratchFolderTest("stock-openbox") {}
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        ::unsetenv("LLAMACPP_SMOKE_TEST_MODEL_PATH");
        atspi_init();
    }
};

TEST_F(ShortcutAndInstance, AHeldShortcutIsReplacedInOnboardingAndTheNewOneDictatesIntoTk) {
    ASSERT_NE(readFile(kStockOpenboxConfig).find("<keybind key=\"A-space\">"), std::string::npos)
        << "the stock openbox configuration no longer binds Alt+Space";
    StockOpenboxDisplay display(scratch);
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    app.start();
    EXPECT_NE(app.log().find("Shortcut option+space is in use by another application"), std::string::npos) << app.log();

    Node vantrel;
    ASSERT_NO_FATAL_FAILURE(waitForTheWelcome(app, vantrel));
    walkToTheTryItStep(vantrel);
    ASSERT_TRUE(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Record a New Shortcut")) << "no recorder on the try-it step";
    EXPECT_TRUE(shown(vantrel, ATSPI_ROLE_LABEL, "Alt + Space is not working"));

    ASSERT_TRUE(recordCtrlAltD(vantrel)) << app.log();
    EXPECT_NE(app.log().find("Shortcut for dictate changed to control+option+d"), std::string::npos);
    EXPECT_FALSE(shown(vantrel, ATSPI_ROLE_LABEL, "Alt + Space is not working"));

    ASSERT_TRUE(waitFor([&] { return press(vantrel, "Start Dictating"); }, Seconds{10}));
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Vantrel"); })) << "no main window after onboarding";
    // The launch's alert about Alt+Space was withdrawn when the new shortcut worked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(windowShown(vantrel, "Shortcut Unavailable"));

    {
        TkEntry entry(app.home());
        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav);
        const auto text = entry.waitForText(Seconds{20});
        EXPECT_GE(countRecognisedWords(text), 4) << text << "\n" << app.log();
    }
    EXPECT_EQ(app.quit(), 0);
    EXPECT_NE(shellOutput((DesktopSession::binaryDir() / "vantrel-cli").string() + " settings show --defaults-file " +
                          (app.home() / "config" / "Vantrel" / "defaults.json").string())
                  .find("\"transcribeShortcut\":\"control+option+d\""),
              std::string::npos);

    // The next launch registers the recorded shortcut and has nothing to warn about. (Its log
    // starts afresh, so the start waits for this launch's lines, not the last one's.)
    fs::remove(app.dataFolder() / "logs" / "vantrel.log");
    app.start();
    const auto log = app.log();
    EXPECT_NE(log.find("Registered 2 global shortcuts"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "is in use by another application"), 0) << log;
    TkEntry entry(app.home());
    const auto wav = DesktopSession::speech(app.home() / "again.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav);
    // What matters here is that the stored shortcut dictates at all: recognition under a loaded
    // machine may drop words, so fewer are asked of this second sentence.
    EXPECT_GE(countRecognisedWords(entry.waitForText(Seconds{20})), 2) << app.log();
}

// After onboarding with the built-in polishing and Ctrl+Alt+D recorded (openbox holds Alt+Space),
// "Reset all settings" must leave a shortcut that works and the polishing this machine has: the
// next dictation goes through Ctrl+Alt+D, rule-based, and no history entry is lost.
TEST_F(ShortcutAndInstance, AResetAfterOnboardingKeepsAWorkingShortcutAndTheBuiltInPolishing) {
    StockOpenboxDisplay display(scratch);
    DesktopSession::Options options;
    options.onboardingComplete = false;
    options.freshInstall = true;
    DesktopSession app(options);
    app.start();

    Node vantrel;
    ASSERT_NO_FATAL_FAILURE(waitForTheWelcome(app, vantrel));
    const bool builtIn = walkToTheTryItStep(vantrel);
    ASSERT_TRUE(recordCtrlAltD(vantrel)) << app.log();
    ASSERT_TRUE(
        waitFor([&] { return app.log().find("Shortcut for dictate changed to control+option+d") != std::string::npos; },
                Seconds{10}))
        << app.log();
    ASSERT_TRUE(waitFor([&] { return press(vantrel, "Start Dictating"); }, Seconds{10}));
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Vantrel"); })) << "no main window after onboarding";
    std::printf("onboarding offered the built-in polishing: %s\n", builtIn ? "yes" : "no");

    const auto dictate = [&](const std::string& name) {
        TkEntry entry(app.home());
        const auto wav = DesktopSession::speech(app.home() / (name + ".wav"), kSentence);
        DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav);
        return entry.waitForText(Seconds{20});
    };
    EXPECT_GE(countRecognisedWords(dictate("before")), 2) << app.log();
    ASSERT_TRUE(waitFor([&] { return app.historyCount() == 1; }, Seconds{10})) << app.log();

    ASSERT_TRUE(accessible::click(vantrel, "Settings")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::click(vantrel, "Advanced")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::activate(vantrel, "Reset all settings", ATSPI_ROLE_PUSH_BUTTON))
        << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::activate(vantrel, "Reset", ATSPI_ROLE_PUSH_BUTTON)) << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor(
        [&] { return app.log().find("Reset keeps the dictate shortcut control+option+d") != std::string::npos; },
        Seconds{10}))
        << app.log();
    const auto stored = app.storedSettings();
    EXPECT_EQ(stored["transcribeShortcut"], "control+option+d");
    EXPECT_EQ(stored["postProcessProviderId"], "rule_based");

    const auto afterReset = app.log().size();
    EXPECT_GE(countRecognisedWords(dictate("after")), 2) << app.log();
    ASSERT_TRUE(waitFor([&] { return app.historyCount() == 2; }, Seconds{10})) << "no history entry may be lost\n"
                                                                               << app.log();
    const auto log = app.log().substr(afterReset);
    EXPECT_NE(log.find("Using post-processing provider: rule_based"), std::string::npos) << log;
    EXPECT_EQ(log.find("apple_intelligence"), std::string::npos) << log;
    EXPECT_EQ(app.quit(), 0);
}

TEST_F(ShortcutAndInstance, ASecondLaunchBringsTheRunningOneForwardAndEnds) {
    StockOpenboxDisplay display(scratch);
    DesktopSession app;
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Vantrel"); }));
    // Put away, as a user does before launching it again from the menu. (Every window closed
    // is the delegate's test: the same request builds the main window anew.)
    const auto window = visibleMainWindow();
    ASSERT_FALSE(window.empty()) << "no visible main window";
    shellOutput("xdotool windowminimize --sync " + window);
    ASSERT_TRUE(waitFor([&] { return visibleMainWindow().empty(); }, Seconds{10}))
        << "the main window was not minimized: " << window << "\n"
        << shellOutput("xwininfo -root -tree | grep -i vantrel");

    // What the second launch must leave alone: a recording of the first, its settings.
    const auto recording = app.temporaryFolder() / "recording_in-progress.caf";
    std::ofstream(recording) << "audio the first instance is still writing";
    const auto defaults = app.home() / "config" / "Vantrel" / "defaults.json";
    const auto settingsBefore = readFile(defaults);
    struct stat before {};
    ::stat(defaults.c_str(), &before);

    const auto started = Clock::now();
    auto second = app.launchAgain("second-launch.txt");
    const auto status = second->stop(0, Seconds{2});
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_TRUE(status.has_value()) << "the second launch was still running after 2 s";
    EXPECT_EQ(*status, 0) << readFile(app.home() / "second-launch.txt.err");
    std::printf("second launch ended after %.3f s\n", took);

    EXPECT_TRUE(waitFor([&] { return !visibleMainWindow().empty(); }, Seconds{5})) << app.log();
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(fs::exists(recording));
    struct stat after {};
    ::stat(defaults.c_str(), &after);
    EXPECT_EQ(readFile(defaults), settingsBefore);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const auto log = app.log();
    EXPECT_EQ(occurrences(log, "Vantrel started"), 1) << log;
    EXPECT_EQ(occurrences(log, "global shortcuts"), 1) << log;
    EXPECT_EQ(occurrences(log, "Another launch asked for Vantrel"), 1) << log;
    EXPECT_EQ(app.quit(), 0);
}

// The first of the application's visible X windows of this size (the stand-in status button is
// 32 x 32, the popover 340 x 580); empty when none is mapped.
std::string visibleWindowOfSize(int width, int height) {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --class vantrel"));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    for (std::string id; std::getline(ids, id);)
        if (!id.empty() &&
            shellOutput("xdotool getwindowgeometry " + id).find("Geometry: " + size) != std::string::npos)
            return id;
    return {};
}

// One window as the user sees it (by X id or by title), into build/screenshots.
void screenshot(const std::string& name, const std::string& window) {
    const fs::path folder = DesktopSession::binaryDir() / "screenshots";
    fs::create_directories(folder);
    const std::string source =
        window.find_first_not_of("0123456789") == std::string::npos ? "-id " + window : "-name '" + window + "'";
    const std::string command = "xwd " + source + " -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng > '" +
                                (folder / ("texts-" + name + ".png")).string() + "' 2>/dev/null";
    // xwd reads the windows it finds within the one grabbed one by one, and fails when one of them
    // is destroyed meanwhile (BadDrawable, seen on a loaded machine): the grab is taken again.
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        taken = std::system(command.c_str()) == 0;
    }
    EXPECT_TRUE(taken) << command;
}

// Every shown object whose name or description mentions the shortcut `shown`.
std::vector<std::string> mentions(const Node& app, const std::string& shown) {
    std::vector<Node> found;
    accessible::collect(
        app,
        [&](const Node& n) {
            if (!n.has(ATSPI_STATE_SHOWING)) return false;
            gchar* description = atspi_accessible_get_description(n.object, nullptr);
            const bool named = n.name().find(shown) != std::string::npos ||
                               (description && std::string(description).find(shown) != std::string::npos);
            g_free(description);
            return named;
        },
        found);
    std::vector<std::string> out;
    for (const auto& n : found) out.push_back(n.name());
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "[" + l + "] ";
    return out;
}

// Stock openbox holds Alt+Space: the popover's chip says so and opens Settings, onboarding says
// it on every step and is not "ready" at its last; once Ctrl+Alt+D is recorded there, the saved
// text editor, the statistics and every other text name Ctrl + Alt + D and nothing names Alt +
// Space. And the dialogs whose words changed: Check for Updates, a failed model download.
TEST_F(ShortcutAndInstance, EveryTextFollowsTheShortcutRecordedInOnboarding) {
    StockOpenboxDisplay display(scratch);
    // Downloads go through a proxy nobody answers on: a failed download without the network.
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    struct Unset {
        ~Unset() { ::unsetenv("https_proxy"); }
    } unsetProxy;
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_NO_FATAL_FAILURE(waitForTheWelcome(app, vantrel));
    EXPECT_TRUE(
        waitFor([&] { return !mentions(vantrel, "Vantrel private dictation. Alt + Space is not working.").empty(); },
                Seconds{10}))
        << "the welcome step's hero does not say the shortcut is taken\n"
        << accessible::dump(vantrel);

    // The popover from the stand-in status button: its chip says the shortcut is taken.
    std::string button;
    ASSERT_TRUE(waitFor([&] { return !(button = visibleWindowOfSize(32, 32)).empty(); }, Seconds{10}))
        << "no status button";
    shellOutput("xdotool mousemove --window " + button + " 16 16 click 1");
    std::string popover;
    ASSERT_TRUE(waitFor([&] { return !(popover = visibleWindowOfSize(340, 580)).empty(); }, Seconds{10}))
        << "no popover";
    EXPECT_TRUE(waitFor([&] { return !mentions(vantrel, "Opens Settings, Shortcuts").empty(); }, Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Alt + Space is not working"); }, Seconds{5}));
    screenshot("popover-held-chip", popover);
    shellOutput("xdotool key Escape");
    waitFor([&] { return visibleWindowOfSize(340, 580).empty(); }, Seconds{5});

    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Welcome to Vantrel"); }));
    walkToTheTryItStep(vantrel);
    ASSERT_TRUE(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Record a New Shortcut")) << "no recorder on the try-it step";
    EXPECT_TRUE(shown(vantrel, ATSPI_ROLE_LABEL, "SHORTCUT UNAVAILABLE"));
    EXPECT_FALSE(shown(vantrel, ATSPI_ROLE_LABEL, "READY")) << "ready above a shortcut that does not work";
    ASSERT_TRUE(recordCtrlAltD(vantrel)) << app.log();
    EXPECT_TRUE(shown(vantrel, ATSPI_ROLE_LABEL, "READY"));
    EXPECT_TRUE(mentions(vantrel, "Alt + Space").empty()) << joined(mentions(vantrel, "Alt + Space"));
    ASSERT_TRUE(waitFor([&] { return press(vantrel, "Start Dictating"); }, Seconds{10}));
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Vantrel"); })) << "no main window after onboarding";

    // The saved-text editor.
    ASSERT_TRUE(accessible::click(vantrel, "Saved Text")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::activate(vantrel, "New Saved Text", ATSPI_ROLE_PUSH_BUTTON)) << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor(
        [&] { return accessible::showsText(vantrel, "Say this while holding Ctrl + Alt + D to paste the content."); },
        Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(mentions(vantrel, "Alt + Space").empty()) << joined(mentions(vantrel, "Alt + Space"));
    screenshot("saved-text-editor", "New Saved Text");
    ASSERT_TRUE(accessible::activate(vantrel, "Cancel", ATSPI_ROLE_PUSH_BUTTON));

    // The statistics, empty: their invitation names the recorded shortcut.
    ASSERT_TRUE(accessible::click(vantrel, "Settings")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::click(vantrel, "Advanced")) << accessible::dump(vantrel);
    EXPECT_TRUE(waitFor(
        [&] {
            return accessible::showsText(vantrel,
                                         "Hold Ctrl + Alt + D and dictate a few times to see your activity here.");
        },
        Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(mentions(vantrel, "Alt + Space").empty()) << joined(mentions(vantrel, "Alt + Space"));
    EXPECT_TRUE(mentions(vantrel, "Alt+Space").empty()) << joined(mentions(vantrel, "Alt+Space"));

    // Check for Updates: information, a title that fits, and how this copy (a build folder) is updated.
    ASSERT_TRUE(accessible::click(vantrel, "General")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::activate(vantrel, "Updates", ATSPI_ROLE_PUSH_BUTTON)) << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Check for Updates"); }, Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_FALSE(mentions(vantrel, "runs from a build folder").empty()) << accessible::dump(vantrel);
    EXPECT_TRUE(mentions(vantrel, "package manager").empty()) << joined(mentions(vantrel, "package manager"));
    screenshot("check-for-updates", "Check for Updates");
    ASSERT_TRUE(accessible::activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON));

    // A model download that cannot reach its server: the cause in words, no error domain or code.
    ASSERT_TRUE(accessible::click(vantrel, "AI & Model")) << accessible::dump(vantrel);
    Node download;
    ASSERT_TRUE(waitFor(
        [&] {
            std::vector<Node> found;
            accessible::collect(
                vantrel,
                [](const Node& n) {
                    return n.role() == ATSPI_ROLE_PUSH_BUTTON && n.name().rfind("Download ", 0) == 0 &&
                           n.has(ATSPI_STATE_SHOWING) && n.has(ATSPI_STATE_ENABLED);
                },
                found);
            if (!found.empty()) download = found.front();
            return bool(download);
        },
        Seconds{10}))
        << accessible::dump(vantrel);
    ASSERT_TRUE(download.press());
    ASSERT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Download failed"); }, Seconds{60}))
        << accessible::dump(vantrel) << app.log();
    EXPECT_TRUE(accessible::showsText(vantrel,
                                      "The download server did not answer. Check your connection or proxy, then "
                                      "retry later."))
        << accessible::dump(vantrel);
    EXPECT_TRUE(mentions(vantrel, "Error Domain").empty()) << joined(mentions(vantrel, "Error Domain"));
    EXPECT_NE(app.log().find("Code=7"), std::string::npos) << "the code belongs in the log";
    screenshot("download-failed", visibleMainWindow());
    EXPECT_EQ(app.quit(), 0);
}

// Onboarding closed with the window's close button while the desktop holds the shortcut: the
// launch's alert is not kept for a window that never opens, it shows at once on its own.
TEST_F(ShortcutAndInstance, TheHeldShortcutAlertShowsWhenOnboardingIsClosedUnfinished) {
    StockOpenboxDisplay display(scratch);
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_NO_FATAL_FAILURE(waitForTheWelcome(app, vantrel));
    // Onboarding says it itself: no dialog over it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(windowShown(vantrel, "Shortcut Unavailable"));

    // The window's close, as its title-bar button asks it (openbox's Alt+F4 sends the same request).
    shellOutput("xdotool search --onlyvisible --name '^Welcome to Vantrel$' windowactivate --sync key alt+F4");
    ASSERT_TRUE(waitFor([&] { return !windowShown(vantrel, "Welcome to Vantrel"); }, Seconds{10}));
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{10}))
        << "the held-shortcut alert waits for a window that is not coming\n"
        << accessible::dump(vantrel);
    EXPECT_TRUE(visibleMainWindow().empty()) << "the alert should not need the main window";
    screenshot("held-alert-after-onboarding-closed", "Shortcut Unavailable");
    // Its button leads to Settings, Shortcuts.
    ASSERT_TRUE(accessible::activate(vantrel, "Open Shortcuts", ATSPI_ROLE_PUSH_BUTTON));
    EXPECT_TRUE(waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Alt + Space")); }, Seconds{10}))
        << accessible::dump(vantrel);
    EXPECT_EQ(app.quit(), 0);
}

// A bare `startx`: an X display of its own with nothing else on it (no window manager, no
// accessibility bus named on its root window), no session bus, no runtime folder. Whatever the
// session starts on its own (libdbus launches a bus for the display when asked for one) ends with
// the display.
class BareSession {
public:
    BareSession() {
        char pattern[] = "/tmp/vantrel-bare-session-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        xvfb_ = startXvfb(170, {"-screen", "0", "1280x800x24", "-nolisten", "tcp"}, folder_ / "xvfb.txt", display_);
    }
    ~BareSession() {
        xvfb_->stop(SIGTERM, Seconds{5});
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    BareSession(const BareSession&) = delete;
    BareSession& operator=(const BareSession&) = delete;

    DesktopSession::Options options() const {
        DesktopSession::Options options;
        options.environment = {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"};
        return options;
    }

private:
    fs::path folder_;
    std::string display_;
    std::unique_ptr<BackgroundProcess> xvfb_;
};

// Every name under the folders a launch may make something in, two levels down.
std::set<std::string> foldersUnder(const fs::path& home) {
    std::set<std::string> names;
    for (const char* top : {"tmp", "cache"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(home / top, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() > 1) it.disable_recursion_pending();
            if (it->is_directory(ec)) names.insert(fs::relative(it->path(), home).string());
        }
    }
    return names;
}

std::vector<fs::path> lockFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".lock") found.push_back(entry.path());
    return found;
}

struct LaunchResult {
    std::optional<int> status;
    std::string errors;
};

// Launches build/vantrel once more beside `app` and waits for it to end.
LaunchResult launchAgain(const DesktopSession& app) {
    auto second = app.launchAgain("second-launch.txt");
    LaunchResult result;
    result.status = second->stop(0, Seconds{5});
    result.errors = readFile(app.home() / "second-launch.txt.err");
    return result;
}

// Who else holds the temporary folder's name: another user where the test may make one (root), a
// link elsewhere otherwise; either way the name is not this user's private folder.
void takeTheTemporaryName(const fs::path& home) {
    const fs::path name = home / "tmp" / ("vantrel-" + std::to_string(::getuid()));
    if (::geteuid() == 0) {
        fs::create_directory(name);
        ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        ::chmod(name.c_str(), 0700);
    } else {
        fs::create_directory(home / "elsewhere");
        fs::create_directory_symlink(home / "elsewhere", name);
    }
}

TEST(SecondLaunch, FindsTheFirstInABareSessionAndWhenTheTemporaryNameIsTaken) {
    struct Case {
        const char* name;
        bool nameTaken;
        fs::path lockFolder;  // under the home
    };
    const Case cases[] = {
        {"bare X session", false, fs::path("tmp") / ("vantrel-" + std::to_string(::getuid()))},
        {"temporary name taken by someone else", true, fs::path("cache") / "vantrel-tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BareSession session;
        DesktopSession app(session.options());
        if (c.nameTaken) takeTheTemporaryName(app.home());
        app.start();
        const auto locks = lockFiles(app.home() / c.lockFolder);
        EXPECT_EQ(locks.size(), 1u) << "the lock is in " << c.lockFolder;
        const auto folders = foldersUnder(app.home());

        for (int launch = 1; launch <= 2; ++launch) {
            const auto second = launchAgain(app);
            ASSERT_TRUE(second.status.has_value()) << "a second launch still runs";
            EXPECT_EQ(*second.status, 0) << second.errors;
            EXPECT_NE(second.errors.find("Vantrel is already running"), std::string::npos) << second.errors;
        }
        EXPECT_TRUE(app.running());
        EXPECT_EQ(foldersUnder(app.home()), folders) << "no folder made per launch";
        // Each answer is given as the request is handed to the main loop, which logs it then.
        waitFor([&] { return occurrences(app.log(), "Another launch asked for Vantrel") == 2; }, Seconds{5});
        const auto log = app.log();
        EXPECT_EQ(occurrences(log, "Vantrel started"), 1) << log;
        EXPECT_EQ(occurrences(log, "Another launch asked for Vantrel"), 2) << log;
        EXPECT_EQ(app.quit(), 0);
    }
}

// A folder in the lock file's place: nothing can say whether a Vantrel holds these settings, so
// no launch starts one, neither beside a running Vantrel nor on its own.
TEST(SecondLaunch, AFolderWhereTheLockBelongsStartsNoSecondVantrel) {
    const BareSession session;
    DesktopSession app(session.options());
    app.start();
    const auto locks = lockFiles(app.temporaryFolder());
    ASSERT_EQ(locks.size(), 1u);
    fs::remove(locks[0]);
    fs::create_directory(locks[0]);

    auto second = launchAgain(app);
    ASSERT_TRUE(second.status.has_value()) << "the second launch runs beside the first";
    EXPECT_EQ(*second.status, 1);
    EXPECT_NE(second.errors.find("cannot tell whether Vantrel already runs: " + locks[0].string() + " is a folder"),
              std::string::npos)
        << second.errors;
    EXPECT_TRUE(app.running());
    EXPECT_EQ(occurrences(app.log(), "Vantrel started"), 1) << app.log();
    EXPECT_EQ(app.quit(), 0);

    second = launchAgain(app);
    ASSERT_TRUE(second.status.has_value()) << "a launch started with no lock";
    EXPECT_EQ(*second.status, 1) << second.errors;
    EXPECT_TRUE(fs::is_directory(locks[0])) << "the folder is left as it is";
    EXPECT_EQ(occurrences(app.log(), "Vantrel started"), 1) << app.log();
}

}  // namespace
}  // namespace vantrel::desktop

namespace vantrel::desktop {
namespace {

// A second keyboard layout switched on Alt+Shift (setxkbmap -option grp:alt_shift_toggle) takes the
// rewrite shortcut Alt+Shift+Space: the launch says so and how to get out, the Dictate page and
// the popover say so, Alt, Shift and Space pressed together start no dictation, and the keymap
// changing while Vantrel runs is followed both ways. On the shared desktop, whose openbox leaves
// Alt+Space free.
TEST_F(ShortcutAndInstance, ALayoutSwitchOnAltShiftTakesTheRewriteShortcutAndVantrelSaysSo) {
    testing::KeyboardLayout layout("-layout us,ru -option grp:alt_shift_toggle");
    ASSERT_TRUE(layout.isSet());
    DesktopSession app;
    app.start();
    EXPECT_TRUE(app.waitForLog("Shortcut option+shift+space is taken by the keyboard layout switch on Alt + Shift",
                               Seconds{10}))
        << app.log();
    EXPECT_NE(app.log().find("Registered 1 global shortcuts"), std::string::npos) << app.log();

    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{15}))
        << accessible::dump(vantrel);
    EXPECT_FALSE(
        mentions(vantrel, "Alt + Shift + Space is already taken by your keyboard's layout switch (Alt + Shift)")
            .empty())
        << accessible::dump(vantrel);
    screenshot("layout-switch-launch-alert", "Shortcut Unavailable");
    ASSERT_TRUE(accessible::activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON));

    const std::string row = "Alt + Shift + Space \u2022 Taken by the layout switch";
    ASSERT_TRUE(waitFor([&] { return accessible::showsText(vantrel, row); }, Seconds{10})) << accessible::dump(vantrel);
    // The accessibility bus says a widget shows as soon as Qt shows it; the window manager maps its
    // window a moment later, and on a loaded machine the grab would find none yet.
    std::string mainWindow;
    ASSERT_TRUE(waitFor([&] { return !(mainWindow = visibleMainWindow()).empty(); }, Seconds{10}));
    screenshot("layout-switch-dictate-page", mainWindow);

    // The popover from the stand-in status button says it too, and dictation still works.
    std::string button;
    ASSERT_TRUE(waitFor([&] { return !(button = visibleWindowOfSize(32, 32)).empty(); }, Seconds{10}));
    shellOutput("xdotool mousemove --window " + button + " 16 16 click 1");
    std::string popover;
    ASSERT_TRUE(waitFor([&] { return !(popover = visibleWindowOfSize(340, 580)).empty(); }, Seconds{10}));
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Rewrite shortcut: Taken by the layout switch"); },
                        Seconds{5}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(accessible::showsText(vantrel, "Write with your voice"));
    screenshot("layout-switch-popover", popover);
    shellOutput("xdotool key Escape");
    ASSERT_TRUE(waitFor([&] { return visibleWindowOfSize(340, 580).empty(); }, Seconds{5}));

    // Alt then Shift, held: the switch takes the Shift and the server reports Alt+Space.
    shellOutput("xdotool keydown alt keydown shift keydown space sleep 0.5 keyup space keyup shift keyup alt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(app.log().find("startDictation called"), std::string::npos) << "Alt+Shift+Space started a dictation";

    // The switch taken away while Vantrel runs: the shortcut is Vantrel's again, at once.
    ASSERT_TRUE(layout.set("-option '' -layout us"));
    EXPECT_TRUE(app.waitForLog("Shortcut option+shift+space reaches Vantrel again", Seconds{10})) << app.log();
    EXPECT_TRUE(waitFor([&] { return !accessible::showsText(vantrel, row); }, Seconds{10}));
    shellOutput("xdotool key alt+shift+space");
    EXPECT_TRUE(waitFor([&] { return windowShown(vantrel, "Rewrite with Vantrel"); }, Seconds{10})) << app.log();
    shellOutput("xdotool key Escape");
    EXPECT_TRUE(waitFor([&] { return !windowShown(vantrel, "Rewrite with Vantrel"); }, Seconds{10}));

    // ...and set again: taken again, said again.
    ASSERT_TRUE(layout.set("-layout us,ru -option grp:alt_shift_toggle"));
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, row); }, Seconds{10})) << accessible::dump(vantrel);
    EXPECT_EQ(app.log().find("startDictation called"), std::string::npos);
    EXPECT_EQ(app.quit(), 0);
}

// A program holds Alt+Space when Vantrel starts (a small X client's grab, as a desktop's window
// menu binding holds it) and quits while Vantrel runs. X tells nobody: Vantrel asks again, takes
// it within seconds, withdraws the launch alert, the Dictate page says Ready and Alt+Space
// dictates. Then in Settings, Ctrl+Alt+D recorded, the recorder takes Alt+Space back: the "AI &
// Model" chip had made it its mnemonic and the press opened that page. On the shared desktop,
// whose openbox binds nothing.
TEST_F(ShortcutAndInstance, AShortcutLetGoElsewhereIsTakenBackAndCanBeRecordedAgain) {
    const auto started = Clock::now();
    KeyGrabber holder("alt+space");
    ASSERT_TRUE(holder.holds()) << "another client holds Alt+Space on the shared desktop";
    DesktopSession app;
    app.start();
    EXPECT_NE(app.log().find("Shortcut option+space is in use by another application"), std::string::npos) << app.log();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{15}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Cannot dictate"); }, Seconds{10}))
        << accessible::dump(vantrel);

    const auto freed = Clock::now();
    holder.release();
    ASSERT_TRUE(app.waitForLog("Shortcut option+space reaches Vantrel again", Seconds{10})) << app.log();
    std::printf("Alt+Space taken back %.1f s after the program holding it quit\n",
                std::chrono::duration<double>(Clock::now() - freed).count());
    EXPECT_TRUE(waitFor([&] { return !windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{5}))
        << "the launch alert still says it is taken";
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Ready"); }, Seconds{5}))
        << accessible::dump(vantrel);
    EXPECT_TRUE(accessible::showsText(vantrel, "Hold Alt + Space"));
    EXPECT_FALSE(accessible::showsText(vantrel, "Cannot dictate"));
    {
        TkEntry entry(app.home());
        const auto wav = DesktopSession::speech(app.home() / "freed.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        EXPECT_GE(countRecognisedWords(entry.waitForText(Seconds{20})), 2) << app.log();
    }

    // Settings, Shortcuts: another dictation shortcut, then Alt+Space again.
    ASSERT_TRUE(accessible::click(vantrel, "Settings")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::click(vantrel, "Shortcuts")) << accessible::dump(vantrel);
    const auto record = [&](const std::string& current, const std::string& keys, const std::string& stored) {
        if (!accessible::activate(vantrel, current, ATSPI_ROLE_PUSH_BUTTON)) return false;
        if (!waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Press a shortcut")); }, Seconds{5}))
            return false;
        DesktopSession::pressKeys(keys);
        return app.waitForLog("Shortcut for dictate changed to " + stored, Seconds{10});
    };
    ASSERT_TRUE(record("Alt + Space", "ctrl+alt+d", "control+option+d")) << app.log() << accessible::dump(vantrel);
    ASSERT_TRUE(record("Ctrl + Alt + D", "alt+space", "option+space")) << app.log() << accessible::dump(vantrel);
    EXPECT_TRUE(accessible::showsText(vantrel, "Keyboard Shortcuts")) << "the page was left";
    EXPECT_EQ(app.storedSettings()["transcribeShortcut"], "option+space");
    EXPECT_EQ(app.quit(), 0);
    std::printf("the whole case took %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
}

// Stock openbox holds Alt+Space and a layout switch on Alt+Shift takes Alt+Shift+Space at a first
// run. The user records Ctrl+Alt+D in onboarding: the launch's alert, which waited for the
// onboarding to go, then names the rewrite shortcut that is still taken, and not Alt+Space.
TEST_F(ShortcutAndInstance, AfterOnboardingTheLaunchAlertSaysWhatIsStillTaken) {
    StockOpenboxDisplay display(scratch);
    testing::KeyboardLayout layout("-layout us,ru -option grp:alt_shift_toggle");
    ASSERT_TRUE(layout.isSet());
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_NO_FATAL_FAILURE(waitForTheWelcome(app, vantrel));
    walkToTheTryItStep(vantrel);
    EXPECT_FALSE(windowShown(vantrel, "Shortcuts Unavailable")) << "the onboarding says it itself";
    ASSERT_TRUE(recordCtrlAltD(vantrel)) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(windowShown(vantrel, "Shortcut Unavailable")) << "the onboarding says it itself";
    ASSERT_TRUE(waitFor([&] { return press(vantrel, "Start Dictating"); }, Seconds{10}));

    ASSERT_TRUE(waitFor([&] { return windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{15}))
        << accessible::dump(vantrel);
    EXPECT_FALSE(
        mentions(vantrel, "Alt + Shift + Space is already taken by your keyboard's layout switch (Alt + Shift)")
            .empty())
        << accessible::dump(vantrel);
    EXPECT_FALSE(mentions(vantrel, "another rewrite shortcut").empty());
    EXPECT_TRUE(mentions(vantrel, "Alt + Space is").empty()) << joined(mentions(vantrel, "Alt + Space is"));
    EXPECT_TRUE(mentions(vantrel, "dictation shortcut").empty()) << joined(mentions(vantrel, "dictation shortcut"));
    screenshot("launch-alert-after-onboarding", "Shortcut Unavailable");
    ASSERT_TRUE(accessible::activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON));
    EXPECT_TRUE(waitFor([&] { return !windowShown(vantrel, "Shortcut Unavailable"); }, Seconds{10}));
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
}  // namespace vantrel::desktop

namespace vantrel::desktop {
namespace {

// Where the desktop has no tray, the status button stands in the top right corner, where a
// maximised window has its close button: on a small screen under openbox as shipped, the
// button's band is kept free (a dock reserving it), so the main window maximised by a double
// click on its title bar lies wholly below the button, and a click on its close button closes it
// rather than opening Vantrel's menu. The window, placed or maximised, lies wholly on the screen.
TEST_F(ShortcutAndInstance, AMaximisedWindowsCloseButtonIsNotUnderTheStatusButton) {
    StockOpenboxDisplay display(scratch, "1024x600");
    DesktopSession::Options options;
    options.settings["transcribeShortcut"] = "control+option+d";  // stock openbox keeps Alt+Space
    DesktopSession app(options);
    app.start();
    std::string button;
    ASSERT_TRUE(waitFor([&] { return !(button = visibleWindowOfSize(32, 32)).empty(); }, Seconds{10}))
        << "no status button";
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleMainWindow()).empty(); }, Seconds{10})) << "no main window";
    const Frame corner = frameOf(button);

    // Placed, its frame lies within the work area, below the button's band.
    Frame placed;
    EXPECT_TRUE(waitForFrameWithin(window, placed, corner.bottom))
        << "the main window as placed: " << describe(placed) << "; work area " << describe(workArea());
    shellOutput("xdotool mousemove " + std::to_string(placed.left + 120) + " " + std::to_string(placed.top + 8) +
                " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(waitFor(
        [&] {
            return shellOutput("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_HORZ") !=
                   std::string::npos;
        },
        Seconds{10}))
        << "the double click on the title bar did not maximise the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Frame maximised = frameOf(window);
    ASSERT_TRUE(saveScreenshot("status-button-beside-a-maximised-window"));
    EXPECT_FALSE(maximised.intersects(corner))
        << "maximised frame " << maximised.left << "," << maximised.top << " to " << maximised.right << ","
        << maximised.bottom << "; status button " << corner.left << "," << corner.top << " to " << corner.right << ","
        << corner.bottom;
    EXPECT_GE(maximised.right, 1000) << "the window keeps the whole width";
    EXPECT_LE(maximised.bottom, 599) << "the maximised window reaches below the screen";

    // The close button: the right end of the title bar.
    const int titleHeight = titleBarHeight(window);
    shellOutput("xdotool mousemove " + std::to_string(maximised.right - 10) + " " +
                std::to_string(maximised.top + titleHeight / 2) + " click 1");
    EXPECT_TRUE(waitFor([&] { return visibleMainWindow().empty(); }, Seconds{10}))
        << "the close button did not close it";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(visibleWindowOfSize(340, 580).empty()) << "Vantrel's menu opened";
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
}  // namespace vantrel::desktop

namespace vantrel::desktop {
namespace {

// On a German, then a French keyboard layout, Settings records the keys the user presses as the
// shortcut's grab reads them: Ctrl+Shift+2 and Ctrl+Shift+3 (a quote and a section sign there),
// Ctrl+Alt and the 2 key of a French keyboard (é); the rewrite shortcut recorded so reaches
// Vantrel when pressed. A press with AltGr held is refused with a reason of its own, and the cancel shortcut,
// once changed, is recorded back to Escape alone. On the shared desktop.
TEST_F(ShortcutAndInstance, TheRecorderStoresTheKeysOfTheLayoutInUse) {
    testing::KeyboardLayout layout("-layout de");
    ASSERT_TRUE(layout.isSet());
    DesktopSession app;
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(accessible::click(vantrel, "Settings")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::click(vantrel, "Shortcuts")) << accessible::dump(vantrel);
    const auto startRecording = [&](const std::string& current) {
        return accessible::activate(vantrel, current, ATSPI_ROLE_PUSH_BUTTON) &&
               waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Press a shortcut")); }, Seconds{5});
    };
    const auto record = [&](const std::string& action, const std::string& current, const std::string& keys,
                            const std::string& stored) {
        if (!startRecording(current)) return false;
        DesktopSession::pressKeys(keys);
        return app.waitForLog("Shortcut for " + action + " changed to " + stored, Seconds{10});
    };
    // The rewrite shortcut reached Vantrel (with nothing selected the palette has nothing to show).
    const auto rewriteReachedWith = [&](const std::string& keys) {
        const int before = occurrences(app.log(), "Rewrite palette: ");
        shellOutput("xdotool key " + keys);
        return waitFor([&] { return occurrences(app.log(), "Rewrite palette: ") > before; }, Seconds{10});
    };

    ASSERT_TRUE(record("rewrite", "Alt + Shift + Space", "ctrl+shift+2", "control+shift+2"))
        << app.log() << accessible::dump(vantrel);
    ASSERT_TRUE(record("dictate", "Alt + Space", "ctrl+shift+3", "control+shift+3")) << app.log();
    EXPECT_FALSE(accessible::showsText(vantrel,
                                       "That key cannot be used for a shortcut. Try a letter, a digit, "
                                       "Space or a function key."));
    EXPECT_TRUE(rewriteReachedWith("ctrl+shift+2")) << app.log();

    ASSERT_TRUE(layout.set("-layout fr"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the new keymap reaches every client
    ASSERT_TRUE(record("rewrite", "Ctrl + Shift + 2", "ctrl+alt+eacute", "control+option+2")) << app.log();
    EXPECT_TRUE(rewriteReachedWith("ctrl+alt+eacute")) << app.log();

    // AltGr+E types the euro sign: no shortcut can hold AltGr, and the row says so.
    ASSERT_TRUE(startRecording("Ctrl + Alt + 2"));
    DesktopSession::pressKeys("ctrl+ISO_Level3_Shift+e");
    EXPECT_TRUE(waitFor(
        [&] {
            return accessible::showsText(
                vantrel, "AltGr cannot be part of a shortcut. Use Ctrl, Alt, Shift or Super with the key.");
        },
        Seconds{10}))
        << accessible::dump(vantrel);
    std::string mainWindow;
    ASSERT_TRUE(waitFor([&] { return !(mainWindow = visibleMainWindow()).empty(); }, Seconds{10}));
    screenshot("shortcuts-altgr-refused", mainWindow);

    // The cancel shortcut away from Escape and back to it, by pressing Escape.
    ASSERT_TRUE(record("cancel", "Esc", "ctrl+q", "control+q")) << app.log();
    ASSERT_TRUE(startRecording("Ctrl + Q"));
    EXPECT_TRUE(waitFor(
        [&] {
            return accessible::showsText(
                vantrel, "Press the new combination; Escape on its own is one too. Click elsewhere to keep Ctrl + Q.");
        },
        Seconds{5}))
        << accessible::dump(vantrel);
    screenshot("shortcuts-recording-cancel", mainWindow);
    DesktopSession::pressKeys("Escape");
    ASSERT_TRUE(app.waitForLog("Shortcut for cancel changed to escape", Seconds{10})) << app.log();
    EXPECT_TRUE(waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Esc")); }, Seconds{5}));
    screenshot("shortcuts-after-recording", mainWindow);

    const auto stored = app.storedSettings();
    EXPECT_EQ(stored["transcribeShortcut"], "control+shift+3");
    EXPECT_EQ(stored["rewriteShortcut"], "control+option+2");
    EXPECT_EQ(stored["cancelShortcut"], "escape");
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
}  // namespace vantrel::desktop

namespace vantrel::desktop {
namespace {

// A keymap loaded while Vantrel runs: started on us with Ctrl+Shift+Z to dictate (stored before
// the start), then setxkbmap de, where Z and Y trade places. Ctrl+Shift+Z, where Z is now,
// dictates into a Tk entry; Ctrl+Shift on the key that held Z, a Y now, reaches the entry and
// starts nothing, also once Settings has recorded Ctrl+Shift+Z again; and back on us the same
// both ways. On the shared desktop.
TEST_F(ShortcutAndInstance, TheDictationShortcutFollowsItsKeyToAKeymapLoadedWhileVantrelRuns) {
    testing::KeyboardLayout layout("-layout us");
    ASSERT_TRUE(layout.isSet());
    DesktopSession::Options options;
    options.settings["transcribeShortcut"] = "control+shift+z";
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    const auto starts = [&] { return occurrences(app.log(), "startDictation called"); };
    // Vantrel says when its shortcuts have followed a new keymap: only then is the test's press
    // one on the new keymap for Vantrel too.
    const auto loadKeymap = [&](const std::string& arguments) {
        const int before = occurrences(app.log(), "Shortcuts follow the new keyboard mapping");
        return layout.set(arguments) &&
               waitFor([&] { return occurrences(app.log(), "Shortcuts follow the new keyboard mapping") > before; },
                       Seconds{10});
    };
    // xdotool finds the keys by their symbols on the keymap in use.
    const auto ctrlShiftYReaches = [&](const TkEntry& entry) {
        const int before = starts();
        shellOutput("xdotool key ctrl+shift+y");
        const bool typed = waitFor([&] { return entry.text().find("<Y>") != std::string::npos; }, Seconds{10});
        return typed && starts() == before;
    };
    const auto ctrlShiftZDictates = [&](const TkEntry& entry, const std::string& name) {
        const auto wav = DesktopSession::speech(app.home() / (name + ".wav"), kSentence);
        DesktopSession::holdKeysWhilePlaying("ctrl+shift+z", wav);
        return waitFor([&] { return countRecognisedWords(entry.text()) >= 2; }, Seconds{30});
    };
    const auto freshEntry = [&](const std::string& name) {
        fs::create_directories(app.home() / name);
        return std::make_unique<TkEntry>(app.home() / name, /*showControlShiftKeys=*/true);
    };

    ASSERT_TRUE(loadKeymap("-layout de")) << app.log();
    {
        const auto entry = freshEntry("de");
        EXPECT_TRUE(ctrlShiftYReaches(*entry)) << "entry: " << entry->text() << "\n" << app.log();
        EXPECT_TRUE(ctrlShiftZDictates(*entry, "de")) << "entry: " << entry->text() << "\n" << app.log();
    }

    // Recorded again on this keymap: stored, and still where Z is.
    ASSERT_TRUE(accessible::click(vantrel, "Settings")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::click(vantrel, "Shortcuts")) << accessible::dump(vantrel);
    ASSERT_TRUE(accessible::activate(vantrel, "Ctrl + Shift + Z", ATSPI_ROLE_PUSH_BUTTON)) << accessible::dump(vantrel);
    ASSERT_TRUE(waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Press a shortcut")); }, Seconds{5}));
    DesktopSession::pressKeys("ctrl+shift+z");
    ASSERT_TRUE(app.waitForLog("Shortcut for dictate taken again: control+shift+z", Seconds{10})) << app.log();
    EXPECT_TRUE(waitFor([&] { return bool(shown(vantrel, ATSPI_ROLE_PUSH_BUTTON, "Ctrl + Shift + Z")); }, Seconds{5}));
    EXPECT_EQ(app.storedSettings()["transcribeShortcut"], "control+shift+z");
    {
        const auto entry = freshEntry("de-recorded");
        EXPECT_TRUE(ctrlShiftYReaches(*entry)) << "entry: " << entry->text() << "\n" << app.log();
    }

    ASSERT_TRUE(loadKeymap("-layout us")) << app.log();
    {
        const auto entry = freshEntry("us");
        EXPECT_TRUE(ctrlShiftYReaches(*entry)) << "entry: " << entry->text() << "\n" << app.log();
        EXPECT_TRUE(ctrlShiftZDictates(*entry, "us")) << "entry: " << entry->text() << "\n" << app.log();
    }
    EXPECT_EQ(starts(), 2) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
}  // namespace vantrel::desktop
