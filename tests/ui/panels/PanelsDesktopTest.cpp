// The recording overlay and the preview popup in build/vantrel, over a text field of another
// program: the overlay never takes the keyboard from it, and the preview's Return pastes into it.
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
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

TEST(FloatingPanelsDesktop, PreviewPastesIntoTheTkWindowDictatedIntoNotItsFirstWindow) {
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
    DesktopSession::pressKeys("Return");

    ASSERT_TRUE(waitFor([&] { return !tk.second().empty(); }, Seconds{15})) << app.log();
    // The sentence's word the recogniser keeps even on a loaded machine ("report" it does not):
    // what is checked here is which window the text went to.
    EXPECT_NE(tk.second().find("finance"), std::string::npos) << tk.second();
    EXPECT_EQ(tk.first(), "");
    EXPECT_EQ(activeWindowName(), "Tk second");
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.historyCount(), 1);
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
