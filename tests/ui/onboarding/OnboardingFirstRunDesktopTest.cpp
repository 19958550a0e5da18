// The real binary's first launch on a machine with no system language model and no downloaded
// local model: the onboarding window is walked from its first step to the main window through the
// accessibility tree, as a screen-reader user would; the next launch goes straight to the main
// window.
#include "AccessibleTree.h"
#include "DesktopSession.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::desktop {
namespace {

using accessible::collect;
using accessible::Node;
using accessible::vantrelApplication;
using accessible::waitFor;

// The application's shown top-level windows, by their names.
std::vector<std::string> windows(const Node& app) {
    std::vector<std::string> out;
    for (int i = 0; i < app.childCount(); ++i) {
        Node w = app.child(i);
        const AtspiRole r = w ? w.role() : ATSPI_ROLE_INVALID;
        if ((r == ATSPI_ROLE_FRAME || r == ATSPI_ROLE_WINDOW || r == ATSPI_ROLE_FILLER) &&
            w.has(ATSPI_STATE_SHOWING))
            out.push_back(w.name());
    }
    return out;
}

bool shows(const Node& app, const std::string& window) {
    for (const auto& w : windows(app))
        if (w == window) return true;
    return false;
}

// The main window itself, not merely a window with the application's name: the shown "Vantrel"
// window holding the sidebar of sections.
bool showsMainWindow(const Node& app) {
    for (int i = 0; i < app.childCount(); ++i) {
        Node w = app.child(i);
        if (!w || w.name() != "Vantrel" || !w.has(ATSPI_STATE_SHOWING)) continue;
        std::vector<Node> sidebar;
        collect(w, [](const Node& n) { return n.name() == "Sections" && n.has(ATSPI_STATE_SHOWING); }, sidebar);
        if (!sidebar.empty()) return true;
    }
    return false;
}

Node button(const Node& app, const std::string& name, bool enabled = true) {
    std::vector<Node> found;
    collect(app, [&](const Node& n) {
        return n.role() == ATSPI_ROLE_PUSH_BUTTON && n.name() == name && n.has(ATSPI_STATE_SHOWING) &&
               (!enabled || n.has(ATSPI_STATE_ENABLED));
    }, found);
    return found.empty() ? Node() : found.front();
}

// The buttons on screen, for a failure's message: "[Continue] [Grant Accessibility, disabled]".
std::string showingButtons(const Node& app) {
    std::vector<Node> found;
    if (app)
        collect(app, [](const Node& n) { return n.role() == ATSPI_ROLE_PUSH_BUTTON && n.has(ATSPI_STATE_SHOWING); },
                found);
    std::string names;
    for (const auto& n : found) names += "[" + n.name() + (n.has(ATSPI_STATE_ENABLED) ? "] " : ", disabled] ");
    return names;
}

void press(const Node& app, const std::string& name) {
    Node target;
    ASSERT_TRUE(waitFor([&] { return bool(target = button(app, name)); }))
        << "no enabled button " << name << "; showing: " << showingButtons(app)
        << "; the application found again shows: " << showingButtons(vantrelApplication());
    AtspiAction* action = atspi_accessible_get_action_iface(target.object);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr)) << name;
    g_object_unref(action);
}

// The intelligence step's headline: it is on screen once the step is drawn.
constexpr const char* kIntelligenceHeadline = "Choose the best on-device polish path.";

// Presses a step's way on and waits for the next step, named by its headline. The press takes
// effect a moment later (Qt animates a press made through the accessibility bus before it clicks,
// and the step is drawn after that), and until then the step left behind is still on screen with
// its own "Continue": looking for the next step's buttons at once can find that one instead.
void pressAndWaitForStep(const Node& app, const std::string& name, const std::string& headline) {
    press(app, name);
    EXPECT_TRUE(waitFor([&] { return bool(accessible::find(app, headline)); })) << "no step after " << name;
}

// The showing objects whose name contains `part` (labels are named by their text).
std::vector<std::string> showingNamesContaining(const Node& app, const std::string& part) {
    std::vector<Node> found;
    collect(app, [&](const Node& n) { return n.has(ATSPI_STATE_SHOWING) && n.name().find(part) != std::string::npos; },
            found);
    std::vector<std::string> names;
    for (const auto& n : found) names.push_back(n.name());
    return names;
}

// The desktop's accessibility switch on the private session's bus (the bus launcher's own
// property, as a desktop's settings change it).
std::optional<bool> accessibilitySwitch() {
    FILE* out = ::popen("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null",
                        "r");
    if (!out) return std::nullopt;
    std::string reply;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) reply += buffer;
    ::pclose(out);
    if (reply.find("boolean true") != std::string::npos) return true;
    if (reply.find("boolean false") != std::string::npos) return false;
    return std::nullopt;
}

void setAccessibilitySwitch(bool on) {
    const std::string command = std::string("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                            "org.freedesktop.DBus.Properties.Set string:org.a11y.Status "
                                            "string:IsEnabled variant:boolean:") +
                                (on ? "true" : "false") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class OnboardingFirstRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        ::unsetenv("LLAMACPP_SMOKE_TEST_MODEL_PATH");
        atspi_init();
    }
    // Every test starts, and leaves the session's other tests, with the switch off, as a desktop
    // that never turned it on has it.
    void SetUp() override { setAccessibilitySwitch(false); }
    void TearDown() override { setAccessibilitySwitch(false); }

    // The requirements step on this desktop: keystrokes and speech are there, so every requirement
    // is met ("Continue Anyway" would mean one was found missing); the desktop's accessibility is
    // off and its row says what that costs, and "Grant" turns it on.
    static void grantTheRequirements(const Node& vantrel, const DesktopSession& app) {
        ASSERT_TRUE(waitFor([&] { return button(vantrel, "Continue") || button(vantrel, "Continue Anyway"); }))
            << "the requirements step did not open\n" << app.log();
        EXPECT_FALSE(button(vantrel, "Continue Anyway")) << "a requirement was found missing\n" << app.log();
        ASSERT_TRUE(waitFor([&] { return bool(button(vantrel, "Grant Accessibility")); })) << app.log();
        EXPECT_FALSE(showingNamesContaining(vantrel, "Desktop accessibility is off").empty());
        press(vantrel, "Grant Accessibility");
        EXPECT_TRUE(waitFor([&] { return showingNamesContaining(vantrel, "Desktop accessibility is off").empty(); }))
            << app.log();
        EXPECT_EQ(accessibilitySwitch(), true);
    }
};

TEST_F(OnboardingFirstRun, WalksToTheMainWindowWithBuiltInPolishingAndIsNotShownAgain) {
    DesktopSession::Options options;
    options.onboardingComplete = false;
    options.provider = "apple_intelligence";  // a fresh install's provider
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return shows(vantrel, "Welcome to Vantrel"); })) << app.log();

    press(vantrel, "Set Up Vantrel");
    grantTheRequirements(vantrel, app);
    pressAndWaitForStep(vantrel, "Continue", kIntelligenceHeadline);
    // No system model here. Below the memory gate the step is ready at once; above it, with no
    // model on disk, built-in polishing is the way on.
    ASSERT_TRUE(waitFor([&] { return button(vantrel, "Use Built-in Polishing") || button(vantrel, "Continue"); }));
    if (button(vantrel, "Use Built-in Polishing")) {
        EXPECT_TRUE(button(vantrel, "Choose Polishing", /*enabled=*/false));
        press(vantrel, "Use Built-in Polishing");
    }
    press(vantrel, "Continue");
    press(vantrel, "Start Dictating");
    EXPECT_TRUE(waitFor([&] { return !shows(vantrel, "Welcome to Vantrel") && showsMainWindow(vantrel); }))
        << "the main window did not replace the onboarding";
    app.quit();

    app.start();
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); }));
    EXPECT_TRUE(waitFor([&] { return showsMainWindow(vantrel); })) << "the main window did not open";
    EXPECT_FALSE(shows(vantrel, "Welcome to Vantrel")) << "onboarding shown again after it was completed";
}

TEST_F(OnboardingFirstRun, FreshInstallChoosingBuiltInPolishingDictatesWithoutFallbackOrDownloadPrompt) {
    DesktopSession::Options options;
    options.onboardingComplete = false;
    options.freshInstall = true;  // no settings document: the defaults of this machine decide
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return shows(vantrel, "Welcome to Vantrel"); })) << app.log();
    press(vantrel, "Set Up Vantrel");
    grantTheRequirements(vantrel, app);
    pressAndWaitForStep(vantrel, "Continue", kIntelligenceHeadline);
    ASSERT_TRUE(waitFor([&] { return button(vantrel, "Use Built-in Polishing") || button(vantrel, "Continue"); }));
    if (button(vantrel, "Use Built-in Polishing")) {
        // The disabled footer names the choice to make, not a download as the only way on.
        EXPECT_TRUE(button(vantrel, "Choose Polishing", /*enabled=*/false));
        EXPECT_FALSE(button(vantrel, "Download Required", /*enabled=*/false));
        press(vantrel, "Use Built-in Polishing");
    }
    press(vantrel, "Continue");
    press(vantrel, "Start Dictating");
    ASSERT_TRUE(waitFor([&] { return !shows(vantrel, "Welcome to Vantrel") && shows(vantrel, "Vantrel"); }));
    EXPECT_EQ(app.storedSettings().value("postProcessProviderId", ""), "rule_based");

    // The Dictate page names the provider that polishes.
    EXPECT_TRUE(waitFor([&] { return !showingNamesContaining(vantrel, "Built-in polishing").empty(); }))
        << "the Dictate page does not name built-in polishing";

    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "please send the report to the team today");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    EXPECT_FALSE(field.waitForText(Seconds{20}).empty()) << app.log();
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    const std::string log = app.log();
    EXPECT_NE(log.find("Using post-processing provider: rule_based"), std::string::npos) << log;
    EXPECT_EQ(log.find("No AI provider available"), std::string::npos) << log;
    // No fallback banner: the chosen provider ran.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const char* banner : {"instead.", "as a fallback."})
        EXPECT_TRUE(showingNamesContaining(vantrel, banner).empty()) << "banner shown: " << banner;
    app.quit();

    // The next launch offers no model download while built-in polishing is the choice.
    app.start();
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); }));
    ASSERT_TRUE(waitFor([&] { return shows(vantrel, "Vantrel"); }));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the prompt would come half a second in
    EXPECT_TRUE(showingNamesContaining(vantrel, "No on-device system language model").empty());
    EXPECT_FALSE(button(vantrel, "Set Up Now"));
    EXPECT_EQ(app.storedSettings().value("postProcessProviderId", ""), "rule_based");
}


// A Qt window with a password field, started without any accessibility variable of its own, is on
// the accessibility bus only when the desktop's switch was on at its start: after "Grant" in the
// requirements step, one started then is recognised and a dictation into it kept nowhere.
TEST_F(OnboardingFirstRun, AfterGrantAQtPasswordFieldStartedThenIsProtected) {
    DesktopSession::Options options;
    options.onboardingComplete = false;
    DesktopSession app(options);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus";
    ASSERT_TRUE(waitFor([&] { return shows(vantrel, "Welcome to Vantrel"); })) << app.log();
    EXPECT_TRUE(app.waitForLog("Desktop accessibility is off", Seconds{10})) << app.log();
    press(vantrel, "Set Up Vantrel");
    grantTheRequirements(vantrel, app);
    pressAndWaitForStep(vantrel, "Continue", kIntelligenceHeadline);
    ASSERT_FALSE(HasFailure()) << app.log();
    ASSERT_TRUE(waitFor([&] { return button(vantrel, "Use Built-in Polishing") || button(vantrel, "Continue"); }));
    if (button(vantrel, "Use Built-in Polishing")) press(vantrel, "Use Built-in Polishing");
    press(vantrel, "Continue");
    press(vantrel, "Start Dictating");
    ASSERT_TRUE(waitFor([&] { return !shows(vantrel, "Welcome to Vantrel") && showsMainWindow(vantrel); }));

    ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    TargetField password(app.home(), TargetField::Kind::password);  // waits for its focus on the bus
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    const auto wav =
        DesktopSession::speech(app.home() / "secret.wav", "please send the quarterly report to the finance team");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{20})) << app.log();
    const std::string typed = password.waitForText(Seconds{5});
    ASSERT_FALSE(typed.empty()) << app.log();
    EXPECT_NE(typed.find("finance"), std::string::npos) << typed;
    EXPECT_NE(typed.back(), '.') << "polished: " << typed;
    const std::string log = app.log();
    EXPECT_NE(log.find("FieldDetection: detected secure text field"), std::string::npos) << log;
    EXPECT_EQ(log.find("finance"), std::string::npos) << log;
    EXPECT_EQ(app.historyCount(), 0);
}

}  // namespace
}  // namespace vantrel::desktop
