// build/vantrel as a user runs it: text selected in another program, the rewrite shortcut, a
// choice in the palette (a click, or the keyboard alone), and the selection replaced.
#include "DesktopSession.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using namespace vantrel::desktop;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSelected = "um so basically we need to ship the release on friday";
constexpr const char* kPaletteTitle = "Rewrite with Vantrel";
// "Make It Shorter" is the middle card of the first row: the window's middle across, and this
// far below its top (shadow margin, header, half a card) at the standard text size.
constexpr int kFirstRowCentre = 228;

std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> chunk{};
        while (std::fgets(chunk.data(), chunk.size(), pipe)) out += chunk.data();
        ::pclose(pipe);
    }
    return out;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Tried again while it fails: xdotool's search gives up with BadWindow when a window closes during
// its walk of the tree (the previous row's field or toast going), and the field then never gets
// the keys meant for it.
void activateWindow(const std::string& title) {
    output("timeout 10 sh -c \"until xdotool search --sync --name '" + title +
           "' windowactivate --sync >/dev/null 2>&1; do sleep 0.1; done\"");
}

// The text field of another toolkit, with `kSelected` in it and selected by the keys a user of that
// toolkit presses; `text()` is what the field holds once the test is done with it.
class ForeignField {
public:
    virtual ~ForeignField() = default;
    virtual std::string text() = 0;
};

// A Tk entry (wish): its text is written to a file on every change. `position` ("+1500+200") puts
// its window there, as a user who dragged it onto another monitor.
class TkEntryTarget final : public ForeignField {
public:
    explicit TkEntryTarget(const fs::path& folder, const std::string& position = "")
        : file_(folder / "tk-entry.txt"), title_("Vantrel Tk Target") {
        const fs::path script = folder / "tk-entry.tcl";
        std::ofstream(script) << R"(lassign $argv title out initial position
wm title . $title
if {$position ne ""} { wm geometry . $position }
set ::value $initial
entry .e -width 70 -textvariable ::value
pack .e
proc save {args} {
    set f [open $::out.part w]
    fconfigure $f -encoding utf-8
    puts -nonewline $f $::value
    close $f
    file rename -force $::out.part $::out
}
trace add variable ::value write save
save
after 200 {focus -force .e; .e selection range 0 end}
)";
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/wish", script.string(), title_, file_.string(), kSelected, position},
            std::vector<std::string>{}, folder / "tk-output.txt");
        activateWindow(title_);
        std::this_thread::sleep_for(500ms);       // the entry has the focus
        DesktopSession::pressKeys("ctrl+slash");  // Tk's select-all
    }
    ~TkEntryTarget() override { process_->stop(SIGTERM, Seconds{5}); }
    std::string text() override { return fileText(file_); }

private:
    fs::path file_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

// `zenity --entry` (GTK): it prints the entry's text when Return confirms the dialog.
class ZenityEntryTarget final : public ForeignField {
public:
    explicit ZenityEntryTarget(const fs::path& folder) : file_(folder / "zenity-output.txt") {
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/zenity", "--entry", "--title=Vantrel GTK Target", "--text=Note",
                                     std::string("--entry-text=") + kSelected},
            std::vector<std::string>{}, file_);
        activateWindow("Vantrel GTK Target");
        std::this_thread::sleep_for(500ms);
        DesktopSession::pressKeys("ctrl+a");
    }
    ~ZenityEntryTarget() override { process_->stop(SIGTERM, Seconds{5}); }
    std::string text() override {
        DesktopSession::pressKeys("Return");
        process_->stop(0, Seconds{10});
        std::string out = fileText(file_);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

private:
    fs::path file_;
    std::unique_ptr<BackgroundProcess> process_;
};

// The rewrite shortcut as a person presses it: the keys go down in order, Space is held for a
// moment, then everything comes up.
void pressShortcutAsAPerson() {
    output("xdotool keydown alt keydown shift keydown space");
    std::this_thread::sleep_for(150ms);
    output("xdotool keyup space keyup shift keyup alt");
}

// A window's geometry (X=, Y=, WIDTH=, HEIGHT=) by its title; empty when no such window shows.
std::map<std::string, int> windowGeometry(const std::string& title, int seconds) {
    std::map<std::string, int> values;
    std::istringstream lines(output("timeout " + std::to_string(seconds) +
                                    " xdotool search --sync --onlyvisible --name '" + title +
                                    "' getwindowgeometry --shell 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return values;
}

// The screen as the user sees it, saved as build/screenshots/<name>.png; its pixels (RGB rows).
struct Screen {
    int width = 0, height = 0;
    std::string rgb;
    // The share of pixels in the rectangle that are black (every channel below 16).
    double blackShare(int x, int y, int w, int h) const {
        long black = 0, all = 0;
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
            for (int col = std::max(0, x); col < std::min(width, x + w); ++col, ++all) {
                const auto* p =
                    reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (static_cast<long>(row) * width + col);
                black += p[0] < 16 && p[1] < 16 && p[2] < 16;
            }
        return all ? static_cast<double>(black) / all : 1.0;
    }
};

std::optional<Screen> readScreen(const fs::path& ppm) {
    Screen screen;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> screen.width >> screen.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255) return std::nullopt;
    screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
    if (!in.read(screen.rgb.data(), static_cast<std::streamsize>(screen.rgb.size()))) return std::nullopt;
    return screen;
}

Screen grabScreen(const std::string& name) {
    const fs::path folder = DesktopSession::binaryDir() / "screenshots";
    fs::create_directories(folder);
    const fs::path ppm = folder / (name + ".ppm");
    // With windows of two visuals on screen (the ARGB panels) xwd reads each top-level window on
    // its own, and one mapped, moved or withdrawn meanwhile fails the whole grab (BadMatch on
    // GetImage) with an empty file, which would read as an all-black screen: take it again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        output("xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmdepth 255 > '" + ppm.string() + "'");
        if (auto screen = readScreen(ppm)) {
            output("pnmtopng < '" + ppm.string() + "' > '" + (folder / (name + ".png")).string() + "' 2>/dev/null");
            fs::remove(ppm);
            return *screen;
        }
        std::this_thread::sleep_for(200ms);
    }
    ADD_FAILURE() << "the screen could not be grabbed for " << name;
    return {};
}

}  // namespace

// Seven rewrite modes of the user's, as a settings document holds them.
nlohmann::json sevenModes() {
    const char* names[] = {"Professional Email", "Slack Update", "Plain English",         "Meeting Recap",
                           "Executive Summary",  "Bug Ticket",   "Customer Support Reply"};
    nlohmann::json modes = nlohmann::json::array();
    int i = 0;
    for (const char* name : names)
        modes.push_back({{"id", "mode-" + std::to_string(i++)},
                         {"name", name},
                         {"prompt", std::string("Rewrite the text as a clear ") + name + "."},
                         {"isEnabled", true},
                         {"icon", "sparkles"}});
    return modes;
}

// A laptop screen, openbox as shipped, no compositing manager and seven modes of the user's: the
// palette lies on the screen with a margin from its edges and draws no black, the keyboard alone
// rewrites the Tk selection, and the toast that follows draws no black either.
TEST(RewritePaletteAppDesktop, OnALaptopScreenWithoutACompositorThePaletteFitsAndDrawsNoBlack) {
    DesktopSession::Options options;
    options.settings = {{"rewriteModes", sevenModes()}};
    DesktopSession app(options);
    StockOpenboxDisplay display(app.home(), "1366x768");
    ASSERT_FALSE(compositingManagerRuns()) << "no compositing manager";
    app.start();
    TkEntryTarget field(app.home());
    std::this_thread::sleep_for(500ms);
    pressShortcutAsAPerson();
    const auto palette = windowGeometry(kPaletteTitle, 10);
    ASSERT_TRUE(palette.count("X") && palette.count("HEIGHT")) << app.log();
    std::this_thread::sleep_for(600ms);  // the fade-in
    // The margin the palette keeps from the screen's edges (on a screen shorter than the palette).
    constexpr int margin = 24;
    EXPECT_GE(palette.at("X"), margin);
    EXPECT_GE(palette.at("Y"), margin);
    EXPECT_LE(palette.at("X") + palette.at("WIDTH"), 1366 - margin);
    EXPECT_LE(palette.at("Y") + palette.at("HEIGHT"), 768 - margin);
    const Screen withPalette = grabScreen("laptop-palette");
    ASSERT_EQ(withPalette.width, 1366);
    EXPECT_LT(withPalette.blackShare(palette.at("X"), palette.at("Y"), palette.at("WIDTH"), palette.at("HEIGHT")),
              0.01);

    DesktopSession::pressKeys("Down");
    DesktopSession::pressKeys("Return");
    ASSERT_TRUE(app.waitForLog("Palette rewrite replaced selected text: Fix Writing", Seconds{15})) << app.log();
    const auto toast = windowGeometry("Rewrite completed", 5);
    ASSERT_TRUE(toast.count("X") && toast.count("HEIGHT")) << "the toast shows";
    const Screen withToast = grabScreen("laptop-toast");
    EXPECT_LT(withToast.blackShare(toast.at("X"), toast.at("Y"), toast.at("WIDTH"), toast.at("HEIGHT")), 0.01);
    EXPECT_LE(toast.at("Y") + toast.at("HEIGHT"), 768);
    std::this_thread::sleep_for(500ms);  // the paste lands
    const std::string text = field.text();
    EXPECT_EQ(text.find("um so"), std::string::npos) << text;
    EXPECT_NE(text.find("ship the release"), std::string::npos) << text;
    EXPECT_EQ(app.quit(), 0);
}

// Two monitors side by side, the laptop's primary: the palette and the toast after the rewrite open
// on the monitor of the window the selection is in, wholly inside it, the second one first, then
// back on the primary.
TEST(RewritePaletteAppDesktop, WithTwoMonitorsThePaletteAndItsToastOpenOnTheMonitorOfTheSelection) {
    DesktopSession app;
    const Monitor laptop{"laptop", 0, 0, 1366, 768};
    const Monitor external{"external", 1366, 0, 1280, 720};
    StockOpenboxDisplay display(app.home(), "2646x768", {laptop, external});
    app.start();
    const auto inside = [](const std::map<std::string, int>& window, const Monitor& m) {
        return window.count("X") && window.at("X") >= m.x && window.at("Y") >= m.y &&
               window.at("X") + window.at("WIDTH") <= m.x + m.width &&
               window.at("Y") + window.at("HEIGHT") <= m.y + m.height;
    };
    const struct {
        const Monitor& monitor;
        const char* position;
    } rows[] = {{external, "+1500+120"}, {laptop, "+200+120"}};
    int replacements = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.monitor.name);
        TkEntryTarget field(app.home(), row.position);
        ASSERT_TRUE(inside(windowGeometry("Vantrel Tk Target", 5), row.monitor)) << "the entry is on this monitor";
        std::this_thread::sleep_for(500ms);
        pressShortcutAsAPerson();
        const auto palette = windowGeometry(kPaletteTitle, 10);
        ASSERT_TRUE(palette.count("X")) << app.log();
        std::this_thread::sleep_for(600ms);  // the fade-in
        EXPECT_TRUE(inside(palette, row.monitor)) << "palette at " << palette.at("X") << "," << palette.at("Y") << " "
                                                  << palette.at("WIDTH") << "x" << palette.at("HEIGHT");
        grabScreen("two-monitors-palette-" + row.monitor.name);

        DesktopSession::pressKeys("Down");
        DesktopSession::pressKeys("Return");
        constexpr const char* kReplaced = "Palette rewrite replaced selected text: Fix Writing";
        ++replacements;
        for (int i = 0; i < 150 && occurrences(app.log(), kReplaced) < replacements; ++i)
            std::this_thread::sleep_for(100ms);
        ASSERT_EQ(occurrences(app.log(), kReplaced), replacements) << app.log();
        const auto toast = windowGeometry("Rewrite completed", 5);
        ASSERT_TRUE(toast.count("X")) << "the toast shows";
        EXPECT_TRUE(inside(toast, row.monitor)) << "toast at " << toast.at("X") << "," << toast.at("Y") << " "
                                                << toast.at("WIDTH") << "x" << toast.at("HEIGHT");
        grabScreen("two-monitors-toast-" + row.monitor.name);
        std::this_thread::sleep_for(500ms);  // the paste lands
        EXPECT_NE(field.text().find("ship the release"), std::string::npos) << field.text();
        // The toast goes before the next row, so the next row's toast is the one found.
        output(
            "timeout 10 sh -c 'while xdotool search --onlyvisible --name \"Rewrite completed\" >/dev/null; do sleep "
            "0.2; done'");
    }
    EXPECT_EQ(app.quit(), 0);
}

TEST(RewritePaletteAppDesktop, FixWritingFromTheKeyboardReplacesTheSelectionInTkAndGtk) {
    DesktopSession app;  // no model installed: Fix Writing runs with the rule-based rewriter
    app.start();
    struct Row {
        const char* name;
        std::function<std::unique_ptr<ForeignField>(const fs::path&)> field;
        std::function<void()> shortcut;
    };
    const std::vector<Row> rows = {
        {"Tk entry, shortcut pressed as a person does", [](const fs::path& f) { return std::make_unique<TkEntryTarget>(f); },
         pressShortcutAsAPerson},
        {"Tk entry, xdotool key", [](const fs::path& f) { return std::make_unique<TkEntryTarget>(f); },
         [] { DesktopSession::pressKeys("alt+shift+space"); }},
        {"zenity entry, shortcut pressed as a person does",
         [](const fs::path& f) { return std::make_unique<ZenityEntryTarget>(f); }, pressShortcutAsAPerson},
        {"zenity entry, xdotool key", [](const fs::path& f) { return std::make_unique<ZenityEntryTarget>(f); },
         [] { DesktopSession::pressKeys("alt+shift+space"); }},
    };
    int replacements = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto field = row.field(app.home());
        std::this_thread::sleep_for(500ms);  // the field has taken the selection before the copy
        row.shortcut();
        const auto geometry = windowGeometry(kPaletteTitle, 10);
        ASSERT_TRUE(geometry.count("X")) << app.log();
        std::this_thread::sleep_for(400ms);  // the fade-in
        // Keys only: the first Down focuses "Fix Writing", Return runs it.
        DesktopSession::pressKeys("Down");
        DesktopSession::pressKeys("Return");
        ++replacements;
        constexpr const char* kReplaced = "Palette rewrite replaced selected text: Fix Writing";
        std::string log;
        for (int i = 0; i < 150 && occurrences(log = app.log(), kReplaced) < replacements; ++i)
            std::this_thread::sleep_for(100ms);
        ASSERT_EQ(occurrences(log, kReplaced), replacements) << log;
        std::this_thread::sleep_for(500ms);  // the paste lands
        const std::string text = field->text();
        EXPECT_EQ(text.find(kSelected), std::string::npos)
            << "the rewrite replaced the text, not added to it: " << text;
        EXPECT_EQ(text.find("um so"), std::string::npos) << text;
        EXPECT_NE(text.find("ship the release"), std::string::npos) << text;
        std::this_thread::sleep_for(500ms);  // the clipboard restore, before the next row copies
    }
    EXPECT_EQ(app.log().find("Rewrite palette: no text available"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

TEST(RewritePaletteAppDesktop, MakeItShorterReplacesTheSelectionInAnotherProgram) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    output(std::string("xdotool type --delay 5 '") + kSelected + "'");
    ASSERT_EQ(field.waitForText(Seconds{10}), kSelected);
    DesktopSession::pressKeys("ctrl+a");
    std::this_thread::sleep_for(300ms);  // the field has taken the selection before the copy

    DesktopSession::pressKeys("alt+shift+space");
    auto geometry = windowGeometry(kPaletteTitle, 10);
    ASSERT_TRUE(geometry.count("X") && geometry.count("WIDTH")) << app.log();
    std::this_thread::sleep_for(400ms);  // the fade-in
    output("xdotool mousemove " + std::to_string(geometry["X"] + geometry["WIDTH"] / 2) + " " +
           std::to_string(geometry["Y"] + kFirstRowCentre) + " click 1");

    ASSERT_TRUE(app.waitForLog("Palette rewrite replaced selected text: Make It Shorter", Seconds{15})) << app.log();
    std::string text;
    for (int i = 0; i < 100 && (text = field.text()) == kSelected; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_NE(text, kSelected);
    EXPECT_EQ(text.find("um so"), std::string::npos) << text;
    EXPECT_NE(text.find("ship the release"), std::string::npos) << text;
    EXPECT_EQ(app.quit(), 0);
}

// Openbox as shipped keeps Alt + Space, so the launch's "Shortcut Unavailable" alert opens over the
// main window. Without a compositing manager a dialog mapped over another window of Vantrel's showed
// a black body; its words and buttons must read on the alert's own surface.
TEST(RewritePaletteAppDesktop, WithoutACompositorAnAlertOverTheMainWindowDrawsItsSurface) {
    DesktopSession app;
    StockOpenboxDisplay display(app.home(), "1366x768");
    ASSERT_FALSE(compositingManagerRuns()) << "no compositing manager";
    app.start();
    const auto alert = windowGeometry("^Shortcut Unavailable$", 20);
    ASSERT_TRUE(alert.count("X") && alert.count("HEIGHT")) << app.log();
    std::this_thread::sleep_for(1s);  // mapped, placed and painted
    const Screen screen = grabScreen("alert-without-compositor");
    EXPECT_LT(screen.blackShare(alert.at("X"), alert.at("Y"), alert.at("WIDTH"), alert.at("HEIGHT")), 0.05);
    EXPECT_EQ(app.quit(), 0);
}
