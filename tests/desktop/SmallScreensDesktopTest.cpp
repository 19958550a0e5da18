// build/vantrel on the screens of netbooks and small laptops (1024x600, 800x600) under openbox as
// Debian ships it, with and without a system tray. The onboarding and the main window lie within
// the work area as the window manager places them, frames and title bars included, and below the
// band that Vantrel's status button reserves where there is no tray, whichever of the two the
// window manager took first; every onboarding step and every main-window page fits its window:
// its buttons in view, its content reachable and nothing cut at the right edge.
// Screenshots go to <build>/screenshots/small-screen-*.png.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "ScratchFolderTest.h"

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::desktop {
namespace {

using accessible::collect;
using accessible::Extents;
using accessible::Node;
using accessible::waitFor;

constexpr const char* kOnboardingTitle = "Welcome to Vantrel";
// What a page keeps free at its right edge: its margin, less what a card's shadow takes.
constexpr int kRightMargin = 16;

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The application's visible X window with this exact title, the widest (the status button is a
// small window of the main window's title).
std::string visibleWindow(const std::string& title) {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '^" + title + "$'"));
    std::string best;
    int bestWidth = 0;
    for (std::string id; std::getline(ids, id);) {
        if (id.empty()) continue;
        const Frame f = frameOf(id);
        if (f.right - f.left > bestWidth) {
            bestWidth = f.right - f.left;
            best = id;
        }
    }
    return bestWidth >= 300 ? best : std::string();
}

// The stand-in status button where there is no tray: the application's visible 32 x 32 window.
std::string statusButton() {
    std::istringstream ids(shellOutput("xdotool search --onlyvisible --class vantrel"));
    for (std::string id; std::getline(ids, id);)
        if (!id.empty() && shellOutput("xdotool getwindowgeometry " + id).find("Geometry: 32x32") != std::string::npos)
            return id;
    return {};
}

// The shown top-level window of that name on the accessibility bus, the widest.
Node shownWindow(const Node& app, const std::string& title) {
    Node best;
    for (int i = 0; app && i < app.childCount(); ++i) {
        Node w = app.child(i);
        if (w && w.name() == title && w.has(ATSPI_STATE_SHOWING) && w.extents().width > 200 &&
            (!best || w.extents().width > best.extents().width))
            best = w;
    }
    return best;
}

bool isControl(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_COMBO_BOX: return true;
        default: return false;
    }
}

std::vector<Node> shown(const Node& window, bool (*wanted)(AtspiRole)) {
    std::vector<Node> out;
    collect(
        window, [&](const Node& n) { return n.has(ATSPI_STATE_SHOWING) && wanted(n.role()); }, out);
    return out;
}

// The window's box on the screen. A loaded machine's accessibility bus now and then answers a
// call with nothing (an empty box): it is asked again.
Extents boxOf(const Node& window) {
    Extents e;
    waitFor([&] { return (e = window.extents()).width > 0; });
    return e;
}

// The texts and controls that reach past the window's right edge, or into its margin there.
std::string cutAtTheRight(const Node& window) {
    const Extents frame = boxOf(window);
    std::string out;
    for (const Node& n : shown(window, [](AtspiRole r) { return r == ATSPI_ROLE_LABEL || isControl(r); })) {
        const Extents e = n.extents();
        if (e.width > 0 && e.x + e.width > frame.x + frame.width - kRightMargin)
            out += "[" + n.name() + "] ends at " + std::to_string(e.x + e.width) + " of " +
                   std::to_string(frame.x + frame.width) + "\n";
    }
    return out;
}

// Scrolls the content under the window's middle (right of any sidebar) to its end.
void scrollToTheEnd(const Node& window) {
    const Extents e = boxOf(window);
    shellOutput("xdotool mousemove " + std::to_string(e.x + e.width * 2 / 3) + " " +
                std::to_string(e.y + e.height / 2) + " click --repeat 60 --delay 5 5");
    pause(700);
}

// The shown, enabled button of that name, once there is one.
Node enabledButton(const Node& window, const std::string& name, Seconds timeout) {
    Node found;
    waitFor(
        [&] {
            found = accessible::find(window, name, ATSPI_ROLE_PUSH_BUTTON);
            return found && found.has(ATSPI_STATE_ENABLED);
        },
        timeout);
    return found && found.has(ATSPI_STATE_ENABLED) ? found : Node();
}

// Clicks the middle of a section's row in the sidebar with the pointer, as a user does.
// Looked for in the sidebar alone: a loaded machine's accessibility bus answers a walk of a whole
// page slowly.
bool clickSection(const Node& window, const std::string& name) {
    Node item;
    const bool found = waitFor([&] {
        const Node list = accessible::find(window, "Sections", ATSPI_ROLE_LIST);
        for (int i = 0; list && i < list.childCount(); ++i)
            if (list.child(i).name() == name) return bool(item = list.child(i));
        return false;
    });
    if (!found) return false;
    const Extents e = item.extents();
    shellOutput("xdotool mousemove " + std::to_string(e.x + e.width / 2) + " " + std::to_string(e.y + e.height / 2) +
                " click 1");
    return true;
}

// The lowest shown control of the window: where the content ends. Waited for: a step or page
// drawn anew shows none for a moment.
Node lowestControl(const Node& window) {
    Node lowest;
    waitFor([&] {
        for (const Node& c : shown(window, isControl))
            if (!lowest || c.extents().y + c.extents().height > lowest.extents().y + lowest.extents().height)
                lowest = c;
        return bool(lowest);
    });
    return lowest;
}

std::string describe(const Extents& e) {
    return std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.width) + "x" +
           std::to_string(e.height);
}

class SmallScreens : public ScratchFolderTest {
protected:
    SmallScreens() : ScratchFolderTest("small-screens") {}
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        ::unsetenv("LLAMACPP_SMOKE_TEST_MODEL_PATH");
        atspi_init();
    }

    // Stock openbox keeps Alt+Space: this user chose a shortcut of their own, so no alert about
    // it sits over the windows.
    static DesktopSession::Options options(bool onboardingComplete) {
        DesktopSession::Options o;
        o.onboardingComplete = onboardingComplete;
        o.settings["transcribeShortcut"] = "control+option+d";
        return o;
    }

    // A tray at the top of the screen (trayer, which reserves its band), holding Vantrel's icon.
    std::unique_ptr<BackgroundProcess> startTray(const fs::path& folder) {
        auto tray = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
            std::vector<std::string>{}, folder / "trayer.txt");
        EXPECT_TRUE(waitFor([] { return workArea().top > 0; }, Seconds{10})) << "trayer reserved no band";
        return tray;
    }

    // The window's frame as the window manager leaves it: inside the work area and, where the
    // status button stands in for a tray, below it; waited for, since the band may be reserved
    // after the window was placed, and then held for a moment.
    static void expectWithinTheWorkArea(const std::string& id, const std::string& button) {
        const Frame corner = button.empty() ? Frame{-1, -1, -1, -1} : frameOf(button);
        Frame placed;
        EXPECT_TRUE(waitForFrameWithin(id, placed, corner.bottom))
            << "frame " << describe(placed) << "; work area " << describe(workArea()) << "; status button "
            << describe(corner);
        pause(500);
        EXPECT_EQ(describe(frameOf(id)), describe(placed)) << "the window moved again";
        EXPECT_GT(titleBarHeight(id), 0) << "no title bar";
    }

    // Every page of the main window, at its top and scrolled to its end: no text or button
    // reaches into the window's right margin, and the last control lies inside the window.
    static void expectEveryPageFits(const DesktopSession& app, const Node& window) {
        auto check = [&](const std::string& page) {
            SCOPED_TRACE(page);
            std::string file = page;
            for (char& c : file)
                c = c == ' ' || c == '&' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            pause(700);
            EXPECT_EQ(cutAtTheRight(window), "");
            EXPECT_TRUE(saveScreenshot("small-screen-800-" + file));
            scrollToTheEnd(window);
            EXPECT_EQ(cutAtTheRight(window), "");
            const Node last = lowestControl(window);
            ASSERT_TRUE(last);
            EXPECT_TRUE(last.extents().inside(boxOf(window)))
                << last.name() << " at " << describe(last.extents()) << " outside " << describe(boxOf(window));
            EXPECT_TRUE(saveScreenshot("small-screen-800-" + file + "-end"));
        };
        check("Dictate");
        for (const char* section : {"History", "Saved Text", "Rewrite Modes", "Settings"}) {
            ASSERT_TRUE(clickSection(window, section)) << section;
            ASSERT_TRUE(app.waitForLog("Main window shows " + std::string(section), Seconds{10})) << section;
            check(section);
        }
        // The settings home's sections, chosen with the pointer on their chips.
        for (const char* page : {"General", "AI & Model", "Shortcuts", "Smart Context", "Advanced"}) {
            Node chip;
            ASSERT_TRUE(waitFor([&] {
                std::vector<Node> chips;
                collect(
                    window, [&](const Node& n) { return isControl(n.role()) && n.name() == page; }, chips);
                return !chips.empty() && bool(chip = chips.front());
            })) << page;
            const Extents e = chip.extents();
            shellOutput("xdotool mousemove " + std::to_string(e.x + e.width / 2) + " " +
                        std::to_string(e.y + e.height / 2) + " click 1");
            EXPECT_TRUE(waitFor([&] { return chip.has(ATSPI_STATE_CHECKED); }, Seconds{5})) << page;
            check(std::string("Settings ") + page);
        }
    }
};

// The band is reserved when the window manager maps the status button, a moment after the
// launch asked for it; the main window is placed in the same moment. Whichever comes first, the
// window's title bar, with its maximise and close buttons, lies below the button, launch after
// launch.
TEST_F(SmallScreens, TheMainWindowLiesBelowTheStatusButtonAtEveryLaunch) {
    StockOpenboxDisplay display(scratch, "1024x600");
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        // As on most desktops, no assistive technology: the window comes up sooner after the
        // button, which is when the two meet.
        auto plain = options(true);
        plain.environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        DesktopSession app(plain);
        app.start();
        std::string button, window;
        ASSERT_TRUE(waitFor([&] { return !(button = statusButton()).empty(); }, Seconds{10})) << "no status button";
        ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow("Vantrel")).empty(); }, Seconds{10}))
            << "no main window";
        expectWithinTheWorkArea(window, button);
        EXPECT_FALSE(frameOf(window).intersects(frameOf(button)));
        if (launch == 1) {
            EXPECT_TRUE(saveScreenshot("small-screen-main-window-1024x600"));
        }
        EXPECT_EQ(app.quit(), 0);
    }
}

// A first run on each small screen: a 1024x600 one with a tray, an 800x600 one without (the
// status button's band above the narrowest screen leaves the least room). The setup window's
// title bar and buttons are on the screen, below the band; every step keeps its buttons in view,
// scrolls to its last control and cuts nothing at the right edge; the main window that follows
// lies within the work area as well, and on the 800x600 screen every one of its pages, at its
// top and scrolled to its end, keeps out of the window's right margin.
TEST_F(SmallScreens, AFirstRunKeepsEveryStepAndPageWithinReach) {
    // Each step by its headline, and the way on from it: a choice where the step asks for one
    // (built-in polishing, where no model is on this machine), then the footer's button.
    struct Step {
        const char* file;
        const char* headline;
        const char* choice;              // pressed first where shown
        std::vector<std::string> wayOn;  // whichever is shown and enabled
    };
    const std::vector<Step> steps{
        {"welcome", "Speak once. Land polished text anywhere.", nullptr, {"Set Up Vantrel"}},
        {"permissions", "Give Vantrel what it needs.", nullptr, {"Continue", "Continue Anyway"}},
        {"intelligence", "Choose the best on-device polish path.", "Use Built-in Polishing", {"Continue"}},
        {"try-it", "Hold, speak, release.", nullptr, {"Start Dictating"}},
    };
    const std::vector<std::string> footer{
        "Back", "Set Up Vantrel", "Continue", "Continue Anyway", "Choose Polishing", "Start Dictating"};
    struct Screen {
        const char* size;
        bool tray;
    };
    for (const Screen& screen : {Screen{"1024x600", true}, Screen{"800x600", false}}) {
        const std::string name = std::string(screen.size) + (screen.tray ? "-tray" : "");
        SCOPED_TRACE(name);
        const fs::path folder = scratch / name;
        fs::create_directories(folder);
        StockOpenboxDisplay display(folder, screen.size);
        std::unique_ptr<BackgroundProcess> trayer;
        if (screen.tray) trayer = startTray(folder);
        DesktopSession app(options(false));
        app.start();
        app.addHistoryRow("a row for the page to show", 0);
        Node vantrel, window;
        ASSERT_TRUE(waitFor([&] { return bool(vantrel = accessible::vantrelApplication()); })) << app.log();
        ASSERT_TRUE(waitFor([&] { return bool(window = shownWindow(vantrel, kOnboardingTitle)); })) << app.log();
        const std::string id = visibleWindow(kOnboardingTitle);
        ASSERT_FALSE(id.empty());
        const std::string button = screen.tray ? std::string() : statusButton();
        EXPECT_EQ(button.empty(), screen.tray) << "the status item is in the tray exactly when there is one";
        expectWithinTheWorkArea(id, button);

        for (const Step& step : steps) {
            SCOPED_TRACE(step.file);
            ASSERT_TRUE(waitFor([&] { return accessible::showsText(window, step.headline); }))
                << accessible::dump(window);
            pause(500);  // the step fades in
            const Extents client = boxOf(window);
            EXPECT_TRUE(frameOf(id).inside(workArea())) << describe(frameOf(id));
            for (const Node& b : shown(window, [](AtspiRole r) { return r == ATSPI_ROLE_PUSH_BUTTON; }))
                if (std::find(footer.begin(), footer.end(), b.name()) != footer.end()) {
                    EXPECT_TRUE(b.extents().inside(client)) << b.name() << " at " << describe(b.extents());
                }
            EXPECT_EQ(cutAtTheRight(window), "");
            EXPECT_TRUE(saveScreenshot("small-screen-onboarding-" + name + "-" + step.file));
            scrollToTheEnd(window);
            const Node last = lowestControl(window);
            ASSERT_TRUE(last);
            EXPECT_TRUE(last.extents().inside(client)) << last.name() << " at " << describe(last.extents());
            EXPECT_TRUE(saveScreenshot("small-screen-onboarding-" + name + "-" + step.file + "-end"));
            // A press takes effect a moment later: the way on is waited for once chosen, as long as
            // a loaded machine's accessibility bus takes to walk the step anew (seconds a walk).
            if (step.choice)
                if (const Node b = enabledButton(window, step.choice, Seconds{2})) {
                    EXPECT_TRUE(b.press());
                }
            Node way;
            const bool pressed = waitFor(
                [&] {
                    for (const auto& name : step.wayOn)
                        if ((way = accessible::find(window, name, ATSPI_ROLE_PUSH_BUTTON)) &&
                            way.has(ATSPI_STATE_ENABLED))
                            return way.press();
                    return false;
                },
                Seconds{90});
            ASSERT_TRUE(pressed) << "no way on from the step; showing:\n" << accessible::dump(window);
        }
        std::string mainId;
        ASSERT_TRUE(waitFor([&] { return !(mainId = visibleWindow("Vantrel")).empty(); }, Seconds{60}))
            << "no main window";
        expectWithinTheWorkArea(mainId, button);
        EXPECT_TRUE(saveScreenshot("small-screen-onboarding-" + name + "-main-window"));
        if (std::string(screen.size) == "800x600") {
            Node main;
            ASSERT_TRUE(waitFor([&] { return bool(main = shownWindow(vantrel, "Vantrel")); })) << app.log();
            expectEveryPageFits(app, main);
        }
        EXPECT_EQ(app.quit(), 0);
    }
}

}  // namespace
}  // namespace vantrel::desktop
