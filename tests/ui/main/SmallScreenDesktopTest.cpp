// build/vantrel on a 1366x768 screen (a display of its own, with stock openbox), its main window
// at the smallest size it allows: every Settings page and the History page scroll to their end,
// and the last control there lies inside the window and is pressed through the accessibility
// interface, as a screen-reader user would. And the Dictate page where openbox keeps Alt+Space,
// no sound server answers and the desktop's accessibility is off: nothing on it claims readiness.
// Screenshots go to <build>/screenshots/.
#include "AccessibleTree.h"
#include "DesktopSession.h"

#include <QImage>
#include <QString>
#include <atspi/atspi.h>
#include <gtest/gtest.h>
// After gtest and Qt: Xlib's macros (None, Bool) would break their headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel::desktop;

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(("timeout 20 " + command + " 2>&1").c_str(), "r")) {
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
        ::pclose(pipe);
    }
    return out;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds{20}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

using accessible::Extents;

using accessible::Node;

using accessible::collect;

// The shown main window of the Vantrel on the bus (the tray's stand-in button shares its name).
Node mainWindow() {
    Node desktop(atspi_get_desktop(0));
    Node best;
    for (int i = 0; i < desktop.childCount(); ++i) {
        Node app = desktop.child(i);
        if (!app || app.name().find("antrel") == std::string::npos) continue;
        for (int w = 0; w < app.childCount(); ++w) {
            Node window = app.child(w);
            if (window && window.name() == "Vantrel" && window.has(ATSPI_STATE_SHOWING) &&
                window.extents().width > 200 && (!best || window.extents().width > best.extents().width))
                best = window;
        }
    }
    return best;
}

// The X window of the main window: the largest shown window named "Vantrel".
std::string mainWindowId() {
    std::string best;
    int bestWidth = 0;
    const std::string ids = shell("xdotool search --onlyvisible --name '^Vantrel$'");
    std::size_t start = 0;
    while (start < ids.size()) {
        const std::size_t end = ids.find('\n', start);
        const std::string id = ids.substr(start, end - start);
        start = end == std::string::npos ? ids.size() : end + 1;
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string geometry = shell("xdotool getwindowgeometry " + id);
        const auto at = geometry.find("Geometry: ");
        if (at == std::string::npos) continue;
        const int width = std::atoi(geometry.c_str() + at + 10);
        if (width > bestWidth) {
            bestWidth = width;
            best = id;
        }
    }
    return best;
}

bool isControl(AtspiRole r) {
    switch (r) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_COMBO_BOX:
        case ATSPI_ROLE_SLIDER:
        case ATSPI_ROLE_SPIN_BUTTON: return true;
        default: return false;
    }
}

// A display of its own at the laptop size, with openbox; the test's own X clients and the
// application use it.
class SmallScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb_ = startXvfb(70,
                          {"-screen", "0", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                           "-nolisten", "tcp", "-noreset"},
                          log("xvfb"), display_);
        ASSERT_FALSE(display_.empty()) << "no Xvfb";
        ::setenv("DISPLAY", display_.c_str(), 1);
        openbox_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                                       std::vector<std::string>{},
                                                       log("openbox"));
        // Openbox reads its theme and fonts first: seconds on a loaded machine, so the bound is wide.
        ASSERT_TRUE(waitFor(
            [] { return shellOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
            std::chrono::seconds{30}))
            << "openbox did not take the display";
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        atspi_init();
    }
    static void TearDownTestSuite() {
        if (openbox_) openbox_->stop(SIGTERM, Seconds{5});
        if (xvfb_) xvfb_->stop(SIGTERM, Seconds{5});
        openbox_.reset();
        xvfb_.reset();
        std::error_code ignored;
        fs::remove(log("openbox"), ignored);
        fs::remove(log("xvfb"), ignored);
    }
    // Each run its own: two runs on one machine never share a server's output.
    static fs::path log(const std::string& server) {
        return fs::temp_directory_path() / ("vantrel-small-" + server + "-" + std::to_string(::getpid()));
    }

    // The whole screen as a PNG, read from the X server (no screenshot program needed).
    static void screenshot(const std::string& name) {
        const auto folder = DesktopSession::binaryDir() / "screenshots";
        fs::create_directories(folder);
        Display* display = XOpenDisplay(display_.c_str());
        if (!display) return;
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
        if (image) {
            QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height, image->bytes_per_line,
                   QImage::Format_RGB32)
                .save(QString::fromStdString((folder / name).string()));
            XDestroyImage(image);
        }
        XCloseDisplay(display);
    }

    // Scrolls the page under the window's content to its end and presses its last control.
    void pressLastControl(const Node& window, const std::string& page, const std::string& windowId) {
        SCOPED_TRACE(page);
        const Extents frame = window.extents();
        // The wheel over the content column, well right of the sidebar.
        shell("xdotool mousemove --window " + windowId + " " + std::to_string(frame.width * 2 / 3) + " " +
              std::to_string(frame.height / 2) + " click --repeat 80 --delay 5 5");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::vector<Node> controls;
        collect(
            window, [](const Node& n) { return isControl(n.role()) && n.has(ATSPI_STATE_SHOWING); }, controls);
        ASSERT_FALSE(controls.empty());
        // The lowest control on the page: where its end is.
        // Only the page's column: the sidebar's rows are not the page's.
        std::erase_if(controls, [&](const Node& c) { return c.extents().x < frame.x + 220; });
        ASSERT_FALSE(controls.empty());
        const Node* last = &controls.front();
        for (const auto& c : controls)
            if (c.extents().y + c.extents().height >= last->extents().y + last->extents().height) last = &c;
        const Extents e = last->extents();
        screenshot("small-screen-" + page + ".png");
        EXPECT_TRUE(e.inside(frame)) << last->name() << " at " << e.x << "," << e.y << " " << e.width << "x" << e.height
                                     << " outside the window " << frame.x << "," << frame.y << " " << frame.width << "x"
                                     << frame.height;
        EXPECT_TRUE(e.inside({0, 0, kScreenWidth, kScreenHeight})) << last->name();
        EXPECT_TRUE(last->press()) << last->name();
        std::printf("%s: last control \"%s\" at y %d..%d of %d\n", page.c_str(), last->name().c_str(), e.y,
                    e.y + e.height, frame.y + frame.height);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // A menu or an alert the press opened goes away again.
        shell("xdotool key Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    static inline std::string display_;
    static inline std::unique_ptr<BackgroundProcess> xvfb_;
    static inline std::unique_ptr<BackgroundProcess> openbox_;
};

// The desktop's accessibility switch on the session's bus, as its settings change it.
std::string accessibilitySwitchCommand(const std::string& method, const std::string& value = {}) {
    return "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties." +
           method + " string:org.a11y.Status string:IsEnabled" + (value.empty() ? "" : " variant:boolean:" + value);
}

// Every shown label text in the main window.
std::vector<std::string> shownTexts(const Node& window) {
    std::vector<Node> labels;
    collect(
        window, [](const Node& n) { return n.role() == ATSPI_ROLE_LABEL && n.has(ATSPI_STATE_SHOWING); }, labels);
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.name());
    return out;
}

std::size_t countOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += "[" + t + "] ";
    return out;
}

// Stock openbox keeps Alt+Space, no sound server answers and the desktop's accessibility is off:
// the headline, every row, the summary and the footer say so, and none says "ready" or "Granted"
// where it is not. Granting the switch from its row turns it on and the row says so.
TEST_F(SmallScreen, TheDictatePageClaimsNoReadinessItDoesNotHave) {
    const bool switchWasOn = shell(accessibilitySwitchCommand("Get")).find("boolean true") != std::string::npos;
    shell(accessibilitySwitchCommand("Set", "false"));
    const char* pulse = std::getenv("PULSE_SERVER");
    const std::string previousPulse = pulse ? pulse : "";
    struct Restore {
        bool on;
        std::string pulse;
        ~Restore() {
            shell(accessibilitySwitchCommand("Set", on ? "true" : "false"));
            if (pulse.empty())
                ::unsetenv("PULSE_SERVER");
            else
                ::setenv("PULSE_SERVER", pulse.c_str(), 1);
        }
    } restore{switchWasOn, previousPulse};

    DesktopSession app;
    ::setenv("PULSE_SERVER", ("unix:" + (app.home() / "no-sound-server").string()).c_str(), 1);
    app.start();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = accessible::vantrelApplication()); })) << app.log();
    // The launch says the shortcut is taken; OK closes that alert.
    EXPECT_TRUE(accessible::activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON)) << accessible::dump(vantrel);
    Node window;
    ASSERT_TRUE(waitFor([&] { return bool(window = mainWindow()); })) << app.log();
    ASSERT_TRUE(waitFor([&] { return accessible::showsText(window, "Alt + Space is not working"); }))
        << accessible::dump(window);

    const auto texts = shownTexts(window);
    EXPECT_EQ(countOf(texts, "2 items stop dictation."), 1u) << joined(texts);
    EXPECT_EQ(countOf(texts, "Taken by your desktop"), 1u) << joined(texts);
    EXPECT_EQ(countOf(texts, "No audio input"), 1u) << joined(texts);
    EXPECT_EQ(countOf(texts, "Off"), 1u) << "the accessibility row\n" << joined(texts);
    EXPECT_EQ(countOf(texts, "Granted"), 1u) << "speech recognition alone is granted\n" << joined(texts);
    EXPECT_EQ(countOf(texts, "Cannot dictate"), 1u) << joined(texts);
    // ("Paste-ready" names what the smart context makes of the output, not a readiness.)
    for (const auto& text : texts) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text != "Paste-ready") {
            EXPECT_EQ(lower.find("ready"), std::string::npos) << text;
        }
    }
    // The status card, scrolled to, as the user reads it.
    const std::string id = mainWindowId();
    const Extents frame = window.extents();
    shell("xdotool mousemove --window " + id + " " + std::to_string(frame.width * 2 / 3) + " " +
          std::to_string(frame.height / 2) + " click --repeat 3 --delay 30 5");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    screenshot("small-screen-dictate-not-ready.png");

    ASSERT_TRUE(accessible::activate(window, "Grant Accessibility", ATSPI_ROLE_PUSH_BUTTON))
        << accessible::dump(window);
    EXPECT_TRUE(
        waitFor([&] { return shell(accessibilitySwitchCommand("Get")).find("boolean true") != std::string::npos; },
                std::chrono::seconds{10}));
    EXPECT_TRUE(waitFor([&] { return countOf(shownTexts(window), "Granted") == 2; }, std::chrono::seconds{10}))
        << joined(shownTexts(window));
    EXPECT_EQ(countOf(shownTexts(window), "Off"), 0u);
    EXPECT_TRUE(app.running()) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

TEST_F(SmallScreen, EveryPageReachesItsLastControlAtTheSmallestWindow) {
    // Stock openbox keeps Alt+Space, and the alert that says so would sit over the pages: this user
    // already chose a shortcut of their own.
    DesktopSession::Options options;
    options.settings = {{"transcribeShortcut", "control+option+d"}};
    DesktopSession app(options);
    app.start();
    app.addHistoryRow("a row for the page to show", 0);
    // The first size fits the screen; asked for less than the minimum it stops at 900 x 600.
    Node window;
    ASSERT_TRUE(waitFor([&] { return bool(window = mainWindow()); })) << app.log();
    const std::string id = mainWindowId();
    ASSERT_FALSE(id.empty());
    const Extents first = window.extents();
    EXPECT_LE(first.y + first.height, kScreenHeight);
    EXPECT_LE(first.x + first.width, kScreenWidth);
    shell("xdotool windowsize " + id + " 640 400");
    ASSERT_TRUE(waitFor([&] {
        const Extents e = mainWindow().extents();
        return e.width == 900 && e.height == 600;
    })) << "window at "
        << mainWindow().extents().width << "x" << mainWindow().extents().height;
    window = mainWindow();

    // History: the sidebar's second row (12 pt of padding, 34 pt a row).
    shell("xdotool mousemove --window " + id + " 80 62 click 1");
    ASSERT_TRUE(app.waitForLog("Main window shows History", Seconds{10}));
    pressLastControl(window, "history", id);

    shell("xdotool mousemove --window " + id + " 80 164 click 1");
    ASSERT_TRUE(app.waitForLog("Main window shows Settings", Seconds{10}));
    for (const char* page : {"General", "AI & Model", "Shortcuts", "Smart Context", "Advanced"}) {
        std::vector<Node> chips;
        ASSERT_TRUE(waitFor([&] {
            chips.clear();
            collect(
                window, [&](const Node& n) { return isControl(n.role()) && n.name() == page; }, chips);
            return !chips.empty();
        })) << page;
        // The chip is clicked with the pointer; the page's own last control is pressed below.
        const Extents chip = chips.front().extents();
        shell("xdotool mousemove " + std::to_string(chip.x + chip.width / 2) + " " +
              std::to_string(chip.y + chip.height / 2) + " click 1");
        EXPECT_TRUE(waitFor([&] { return chips.front().has(ATSPI_STATE_CHECKED); }, std::chrono::seconds{5})) << page;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::string file = page;
        for (char& c : file)
            c = c == ' ' || c == '&' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        pressLastControl(window, "settings-" + file, id);
    }
    EXPECT_TRUE(app.running()) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
