// The recording overlay and the preview popup in build/vantrel, over a text field of another
// program: the overlay never takes the keyboard from it, and the preview's Return pastes into it.
#include "AccessibleTree.h"
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

using namespace vantrel::desktop;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string activeWindowName() { return run("xdotool getactivewindow getwindowname 2>/dev/null"); }
bool visibleWindow(const std::string& name) {
    return !run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null").empty();
}

bool waitFor(const std::function<bool()>& condition, Seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One Tk process with two top-level windows, "Tk first" and "Tk second", each holding an entry
// whose every change is written to first.txt / second.txt. The second window has the keyboard.
class TkTwoWindows {
public:
    explicit TkTwoWindows(const fs::path& folder) : folder_(folder) {
        const fs::path script = folder / "two-windows.tcl";
        std::ofstream(script) << R"tcl(
proc save {file name args} {
    upvar #0 $name value
    set out [open $file.part w]
    fconfigure $out -encoding utf-8
    puts -nonewline $out $value
    close $out
    file rename -force $file.part $file
}
set dir [lindex $argv 0]
wm title . "Tk first"
wm geometry . 500x60+20+20
entry .e -textvariable first -width 50
pack .e -fill x -padx 8 -pady 8
trace add variable first write [list save [file join $dir first.txt] first]
toplevel .second
wm title .second "Tk second"
wm geometry .second 500x60+20+300
entry .second.e -textvariable second -width 50
pack .second.e -fill x -padx 8 -pady 8
trace add variable second write [list save [file join $dir second.txt] second]
update
focus -force .second.e
)tcl";
        process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/usr/bin/wish", script.string(), folder.string()},
                                                       std::vector<std::string>{}, folder / "tk-output.txt");
        waitFor([] { return visibleWindow("Tk second") && visibleWindow("Tk first"); }, Seconds{10});
        run("xdotool search --sync --name '^Tk second$' windowactivate --sync 2>/dev/null");
    }
    ~TkTwoWindows() {
        if (process_) process_->stop(SIGTERM, Seconds{5});
    }
    std::string first() const { return fileText(folder_ / "first.txt"); }
    std::string second() const { return fileText(folder_ / "second.txt"); }

private:
    fs::path folder_;
    std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace

// While the preview waits, a press of the dictation shortcut records nothing; the popup says what
// it waits for. Its Return then pastes into the Tk window dictated into, not the program's first.
TEST(FloatingPanelsDesktop, PreviewPastesIntoTheTkWindowDictatedIntoNotItsFirstWindow) {
    // What the popup says is read from its accessibility tree.
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
    atspi_init();
    DesktopSession::Options options;
    options.settings["previewBeforePaste"] = true;
    DesktopSession app(options);
    app.start();
    TkTwoWindows tk(app.home());
    ASSERT_EQ(activeWindowName(), "Tk second");
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "please send the report to the finance team");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);

    ASSERT_TRUE(waitFor([] { return visibleWindow("Vantrel preview"); }, Seconds{30})) << app.log();
    ASSERT_TRUE(waitFor([] { return activeWindowName() == "Vantrel preview"; }, Seconds{3}));
    // The shortcut held 1.3 s while the preview waits records nothing, and the popup says why.
    run("xdotool keydown alt+space sleep 1.3 keyup alt+space");
    ASSERT_TRUE(app.waitForLog("ignoring new dictation start", Seconds{5})) << app.log();
    EXPECT_TRUE(accessible::waitFor(
        [] {
            return accessible::showsText(accessible::vantrelApplication(),
                                         "Not recording: press Return, E or Esc first");
        },
        Seconds{5}));
    saveScreenshot("preview-waits-for-its-keys", "Vantrel preview");
    EXPECT_TRUE(visibleWindow("Vantrel preview"));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == "Vantrel preview"; }, Seconds{3}));
    DesktopSession::pressKeys("Return");

    ASSERT_TRUE(waitFor([&] { return !tk.second().empty(); }, Seconds{15})) << app.log();
    // The sentence's word the recogniser keeps even on a loaded machine ("report" it does not):
    // what is checked here is which window the text went to.
    EXPECT_NE(tk.second().find("finance"), std::string::npos) << tk.second();
    EXPECT_EQ(tk.first(), "");
    EXPECT_EQ(activeWindowName(), "Tk second");
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.historyCount(), 1);
    const auto log = app.log();
    EXPECT_EQ(log.find("Recording started \u2014 speak now"), log.rfind("Recording started \u2014 speak now"))
        << "one recording only";
}

TEST(FloatingPanelsDesktop, ASpokenNoIsTypedNotSwappedForASavedText) {
    // The default library is installed (its "meeting notes" cue holds "no"); no preview.
    DesktopSession app;
    app.start();
    TkTwoWindows tk(app.home());
    const auto wav = DesktopSession::speech(app.home() / "no.wav", "no.");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);

    // One word is risky enough that the preview may be forced: Return then types it.
    ASSERT_TRUE(waitFor([&] { return visibleWindow("Vantrel preview") || !tk.second().empty(); }, Seconds{40}))
        << app.log();
    if (visibleWindow("Vantrel preview")) {
        ASSERT_TRUE(waitFor([] { return activeWindowName() == "Vantrel preview"; }, Seconds{3}));
        DesktopSession::pressKeys("Return");
    }
    ASSERT_TRUE(waitFor([&] { return !tk.second().empty(); }, Seconds{10})) << app.log();
    EXPECT_EQ(tk.second(), "No.") << app.log();
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.log().find("Snippet matched"), std::string::npos);
}

TEST(FloatingPanelsDesktop, OverlayLeavesTheFocusAndThePreviewsReturnPastesIntoTheTarget) {
    DesktopSession::Options options;
    options.settings["previewBeforePaste"] = true;
    DesktopSession app(options);
    app.start();
    TargetField field(app.home());
    const std::string target = activeWindowName();
    ASSERT_FALSE(target.empty());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "please send the report to the finance team");

    bool overlayShown = false;
    std::string focusWhileRecording;
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] {
        overlayShown = waitFor([] { return visibleWindow("Vantrel recording"); }, Seconds{3});
        focusWhileRecording = activeWindowName();
    });
    EXPECT_TRUE(overlayShown);
    EXPECT_EQ(focusWhileRecording, target);

    // The popup holds the text and takes the keyboard; nothing is pasted before the choice.
    ASSERT_TRUE(waitFor([] { return visibleWindow("Vantrel preview"); }, Seconds{30})) << app.log();
    EXPECT_FALSE(visibleWindow("Vantrel recording"));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == "Vantrel preview"; }, Seconds{3}));
    EXPECT_TRUE(field.text().empty());

    DesktopSession::pressKeys("Return");
    const auto text = field.waitForText(Seconds{15});
    EXPECT_NE(text.find("finance"), std::string::npos) << text;
    EXPECT_FALSE(visibleWindow("Vantrel preview"));
    EXPECT_EQ(activeWindowName(), target);
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.historyCount(), 1);
}

namespace {

// A window's geometry (X=, Y=, WIDTH=, HEIGHT=) by its exact title; empty when none shows.
std::map<std::string, int> geometryOf(const std::string& title) {
    std::map<std::string, int> values;
    std::istringstream lines(
        run("xdotool search --onlyvisible --name '^" + title + "$' getwindowgeometry --shell 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return values;
}

bool insideMonitor(const std::map<std::string, int>& window, const Monitor& m) {
    return window.count("X") && window.count("HEIGHT") && window.at("X") >= m.x && window.at("Y") >= m.y &&
           window.at("X") + window.at("WIDTH") <= m.x + m.width &&
           window.at("Y") + window.at("HEIGHT") <= m.y + m.height;
}

std::string describe(const std::map<std::string, int>& window) {
    if (!window.count("X") || !window.count("HEIGHT")) return "not shown";
    return std::to_string(window.at("X")) + "," + std::to_string(window.at("Y")) + " " +
           std::to_string(window.at("WIDTH")) + "x" + std::to_string(window.at("HEIGHT"));
}

void moveThePointerTo(const Monitor& m) {
    run("xdotool mousemove " + std::to_string(m.x + m.width / 2) + " " + std::to_string(m.y + m.height / 2));
}

void saveTheScreen(const std::string& name) {
    const auto folder = DesktopSession::binaryDir() / "screenshots";
    fs::create_directories(folder);
    run("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '" + (folder / (name + ".png")).string() +
        "' 2>/dev/null");
}

}  // namespace

// Two monitors side by side, the pointer left on the other one: the recording overlay, the preview
// and the rewrite palette all open on the monitor of the window dictated into, an xterm on the
// external monitor first, then a Tk entry on the laptop's.
TEST(FloatingPanelsDesktop, WithTwoMonitorsEveryPanelOpensOnTheMonitorOfTheWindowDictatedInto) {
    DesktopSession::Options options;
    options.settings["previewBeforePaste"] = true;
    // The stock openbox configuration keeps Alt+Space for its window menu.
    options.settings["transcribeShortcut"] = "control+option+d";
    DesktopSession app(options);
    const Monitor laptop{"laptop", 0, 0, 1366, 768};
    const Monitor external{"external", 1366, 0, 1280, 720};
    StockOpenboxDisplay display(app.home(), "2646x768", {laptop, external});
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "please send the report to the finance team");
    const std::string tkScript = (app.home() / "tk.tcl").string();
    std::ofstream(tkScript) << "wm title . {Vantrel Tk on the laptop}\nwm geometry . +200+150\n"
                               "entry .e -width 50\npack .e\nafter 200 {focus -force .e}\n";
    const struct {
        const Monitor& monitor;
        const Monitor& pointer;
        std::string title;
        std::vector<std::string> command;
    } rows[] = {
        {external,
         laptop,
         "Vantrel xterm on the external monitor",
         // cat outlives the palette's copy chord, which xterm turns into an interrupt.
         {"/usr/bin/xterm", "-T", "Vantrel xterm on the external monitor", "-geometry", "80x12+1500+150", "-e", "sh",
          "-c", "trap '' INT; exec cat"}},
        {laptop, external, "Vantrel Tk on the laptop", {"/usr/bin/wish", tkScript}},
    };
    int dictations = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        BackgroundProcess target(row.command, {}, app.home() / "target-output.txt");
        ASSERT_TRUE(waitFor([&] { return visibleWindow(row.title); }, Seconds{10}));
        activateWindow(row.title, app.home());
        ASSERT_TRUE(insideMonitor(geometryOf(row.title), row.monitor)) << describe(geometryOf(row.title));
        moveThePointerTo(row.pointer);

        std::map<std::string, int> overlay;
        DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav, [&] {
            waitFor([] { return visibleWindow("Vantrel recording"); }, Seconds{3});
            overlay = geometryOf("Vantrel recording");
            saveTheScreen("two-monitors-overlay-" + row.monitor.name);
        });
        EXPECT_TRUE(insideMonitor(overlay, row.monitor)) << "overlay at " << describe(overlay) << "\n" << app.log();

        ASSERT_TRUE(waitFor([] { return visibleWindow("Vantrel preview"); }, Seconds{30})) << app.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // placed and faded in
        const auto preview = geometryOf("Vantrel preview");
        saveTheScreen("two-monitors-preview-" + row.monitor.name);
        EXPECT_TRUE(insideMonitor(preview, row.monitor)) << "preview at " << describe(preview);
        ASSERT_TRUE(waitFor([] { return activeWindowName() == "Vantrel preview"; }, Seconds{3}));
        DesktopSession::pressKeys("Return");
        ASSERT_TRUE(waitFor([&] { return activeWindowName() == row.title; }, Seconds{5})) << activeWindowName();
        ASSERT_TRUE(waitFor([&] { return app.historyCount() == dictations + 1; }, Seconds{15})) << app.log();
        ++dictations;

        moveThePointerTo(row.pointer);
        DesktopSession::pressKeys("alt+shift+space");
        ASSERT_TRUE(waitFor([] { return visibleWindow("Rewrite with Vantrel"); }, Seconds{10})) << app.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto palette = geometryOf("Rewrite with Vantrel");
        saveTheScreen("two-monitors-palette-" + row.monitor.name);
        EXPECT_TRUE(insideMonitor(palette, row.monitor)) << "palette at " << describe(palette);
        DesktopSession::pressKeys("Escape");
        waitFor([] { return !visibleWindow("Rewrite with Vantrel"); }, Seconds{5});
        target.stop(SIGTERM, Seconds{5});
    }
    EXPECT_EQ(app.quit(), 0);
}
