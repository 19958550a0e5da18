// A first run of build/vantrel driven from the keyboard alone, as a user without a pointer does:
// onboarding to the main window, the Saved Text page, a new saved text typed into its editor and
// saved with Return. Only keys go in (xdotool key/type); the accessibility tree is read to know
// where the focus stands, never to press anything. A screenshot of the screen is kept at each
// step (build/screenshots/keyboard-only-*.png) to see the focus drawn.
#include "AccessibleTree.h"
#include "DesktopSession.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vantrel::desktop {
namespace {

using accessible::collect;
using accessible::Node;
using accessible::vantrelApplication;
using accessible::waitFor;

void keys(const std::string& combination) { DesktopSession::pressKeys(combination); }

void type(const std::string& text) {
    const std::string command = "xdotool type --delay 40 '" + text + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The editor is read as a window of its own: a window of another depth than the screen's reads
// back black from the root window.
constexpr const char* kEditor = "New Saved Text";

void screenshot(const std::string& name, const std::string& window = {}) {
    EXPECT_TRUE(saveScreenshot("keyboard-only-" + name, window));
}

// The name of the shown object holding the keyboard focus, "" when none does.
std::string focused(const Node& app) {
    std::vector<Node> found;
    collect(
        app, [](const Node& n) { return n.has(ATSPI_STATE_FOCUSED) && n.has(ATSPI_STATE_SHOWING); }, found);
    // A list reports its focused item beneath itself, a text editor an unnamed part of itself:
    // the deepest one with a name is what the keys reach.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (!it->name().empty()) return it->name();
    return std::string();
}

// The names the focus passed through in the last moveFocusTo(), for a failure message.
std::string visited;

// Presses `key` until the focus reaches `name`; false when it did not within `limit` presses.
bool moveFocusTo(const Node& app, const std::string& name, const std::string& key = "Tab", int limit = 25) {
    visited.clear();
    for (int i = 0; i <= limit; ++i) {
        if (waitFor([&] { return focused(app) == name; }, Seconds{i == 0 ? 2.0 : 0.6})) return true;
        visited += "[" + focused(app) + "] ";
        keys(key);
    }
    return false;
}

bool showsWindow(const Node& app, const std::string& name) {
    for (int i = 0; i < app.childCount(); ++i) {
        Node w = app.child(i);
        if (w && w.name() == name && w.has(ATSPI_STATE_SHOWING)) return true;
    }
    return false;
}

bool hasSavedText(const nlohmann::json& settings, const std::string& title) {
    if (!settings.contains("snippets")) return false;
    for (const auto& s : settings["snippets"])
        if (s.value("title", "") == title) return true;
    return false;
}

class KeyboardOnly : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        ::unsetenv("LLAMACPP_SMOKE_TEST_MODEL_PATH");
        atspi_init();
    }
};

TEST_F(KeyboardOnly, FromOnboardingToASavedText) {
    DesktopSession::Options options;
    options.onboardingComplete = false;
    options.freshInstall = true;
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return showsWindow(vantrel, "Welcome to Vantrel"); })) << app.log();

    // Each onboarding step opens on its primary button: Return presses it.
    ASSERT_TRUE(moveFocusTo(vantrel, "Set Up Vantrel")) << "focus went through: " << visited;
    screenshot("01-welcome");
    keys("Return");
    ASSERT_TRUE(moveFocusTo(vantrel, "Continue", "Tab", 0)) << "focus went through: " << visited;
    screenshot("02-permissions");
    keys("Return");
    // The step left behind has a focused "Continue" of its own until the next one is drawn.
    ASSERT_TRUE(waitFor([&] { return bool(accessible::find(vantrel, "Choose the best on-device polish path.")); }))
        << accessible::dump(vantrel);
    // Without a system model: built-in polishing, chosen with Space, then on with the footer's
    // Continue.
    ASSERT_TRUE(waitFor(
        [&] { return bool(accessible::find(vantrel, "Use Built-in Polishing")) || focused(vantrel) == "Continue"; }));
    if (accessible::find(vantrel, "Use Built-in Polishing")) {
        ASSERT_TRUE(moveFocusTo(vantrel, "Use Built-in Polishing")) << "focus went through: " << visited;
        screenshot("03-intelligence");
        keys("space");
        // The row's button goes once answered: the focus moves on to the step's Continue, never
        // to Back.
        ASSERT_TRUE(moveFocusTo(vantrel, "Continue", "Tab", 0)) << "focus went through: " << visited;
    }
    screenshot("04-intelligence-continue");
    keys("Return");
    ASSERT_TRUE(moveFocusTo(vantrel, "Start Dictating", "Tab", 0)) << "focus went through: " << visited;
    screenshot("05-try-it");
    keys("Return");
    ASSERT_TRUE(waitFor([&] { return !showsWindow(vantrel, "Welcome to Vantrel") && showsWindow(vantrel, "Vantrel"); }))
        << accessible::dump(vantrel);
    // A launch prompt about AI setup may come up over the window: Escape answers it.
    if (waitFor([&] { return bool(accessible::find(vantrel, "Later", ATSPI_ROLE_PUSH_BUTTON)); }, Seconds{3})) {
        keys("Escape");
        waitFor([&] { return !accessible::find(vantrel, "Later", ATSPI_ROLE_PUSH_BUTTON); }, Seconds{5});
    }

    // The sidebar, then down to Saved Text.
    ASSERT_TRUE(waitFor([&] { return !focused(vantrel).empty(); }, Seconds{5})) << accessible::dump(vantrel);
    ASSERT_TRUE(moveFocusTo(vantrel, "Dictate")) << "focus went through: " << visited;
    screenshot("06-main-window");
    ASSERT_TRUE(moveFocusTo(vantrel, "Saved Text", "Down", 10)) << "focus went through: " << visited;
    ASSERT_TRUE(waitFor([&] { return bool(accessible::find(vantrel, "New Saved Text", ATSPI_ROLE_PUSH_BUTTON)); }))
        << accessible::dump(vantrel);
    screenshot("07-saved-text-page");
    ASSERT_TRUE(moveFocusTo(vantrel, "New Saved Text")) << "focus went through: " << visited;
    screenshot("08-new-saved-text-button");
    keys("Return");

    // The editor opens on its first field.
    ASSERT_TRUE(moveFocusTo(vantrel, "Title", "Tab", 0)) << "focus went through: " << visited;
    type("Greeting");
    keys("Tab");
    ASSERT_TRUE(moveFocusTo(vantrel, "Voice Cue", "Tab", 0)) << "focus went through: " << visited;
    type("say greeting");
    ASSERT_TRUE(moveFocusTo(vantrel, "Content")) << "focus went through: " << visited;
    type("Hello from the keyboard");
    screenshot("09-editor-content", kEditor);
    // Tab leaves the text editor rather than typing a tab into it.
    keys("Tab");
    ASSERT_TRUE(waitFor([&] { return !focused(vantrel).empty() && focused(vantrel) != "Content"; }, Seconds{3}))
        << "Tab stayed in the editor";
    screenshot("10-editor-after-tab", kEditor);
    ASSERT_TRUE(moveFocusTo(vantrel, "Voice Cue", "shift+Tab")) << "focus went through: " << visited;
    screenshot("11-editor-cue", kEditor);
    keys("Return");

    ASSERT_TRUE(waitFor([&] { return hasSavedText(app.storedSettings(), "Greeting"); }, Seconds{10}))
        << "the saved text was not stored\n"
        << app.log();
    const auto stored = app.storedSettings()["snippets"];
    for (const auto& s : stored) {
        if (s.value("title", "") != "Greeting") continue;
        EXPECT_EQ(s.value("cue", ""), "say greeting");
        EXPECT_EQ(s.value("content", ""), "Hello from the keyboard");
    }
    EXPECT_TRUE(waitFor([&] { return accessible::showsText(vantrel, "Greeting"); })) << accessible::dump(vantrel);
    screenshot("12-saved");
    app.quit();
}

}  // namespace
}  // namespace vantrel::desktop
