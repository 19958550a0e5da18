// build/vantrel as a user runs it, pasting into a window that does not take its paste at once: its
// program stopped, computing, asleep or blocked in a key handler, while the user goes on.
#include "DesktopSession.h"
#include "SeamTargets.h"

#include "support/TestMicrophone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace vantrel::desktop;

namespace {

// A Tk entry whose program can be set, from a file, to stop reading its input until it is let go
// (or a minute has passed), without being stopped: computing in a loop on its main thread, asleep
// in a call of its own (as a program waiting on the network is), or waiting for a worker thread
// that computes (Tcl's Thread package: the main thread waits for the worker's answer).
class BusyTkEntry {
public:
    enum class Busy { computing, asleep, waitingOnAWorker };

    explicit BusyTkEntry(const fs::path& folder, Busy busy = Busy::computing) : work_(folder / "busy-tk-work") {
        constexpr const char* kCompute = "for {set i 0} {$i < 20000} {incr i} {}";
        // What keeps it from its input while the work file is there.
        const std::string hold = busy == Busy::computing ? kCompute : busy == Busy::asleep ? "after 200" : "";
        entry_ = std::make_unique<TkEntry>(folder, "busy",
                                           R"(
set work {)" + work_.string() + R"(}
set worker {}
if {")" + std::string(busy == Busy::waitingOnAWorker ? "1" : "0") +
                                               R"("} {
    package require Thread
    set worker [thread::create {
        proc compute {work} {
            set end [expr {[clock seconds] + 60}]
            while {[file exists $work] && [clock seconds] < $end} {
                )" + kCompute + R"(
            }
        }
        thread::wait
    }]
}
proc watch {} {
    global work worker
    if {[file exists $work]} {
        close [open $work.started w]
        if {$worker ne {}} {
            thread::send $worker [list compute $work]
        } else {
            set end [expr {[clock seconds] + 60}]
            while {[file exists $work] && [clock seconds] < $end} {
                )" + hold + R"(
            }
        }
    }
    after 50 watch
}
watch
)");
    }
    ~BusyTkEntry() { stopWork(); }
    // Returns once the program is at its work.
    bool startWork() {
        writeAll(work_, "");
        return eventually(Seconds{10}, [&] { return fs::exists(fs::path(work_.string() + ".started")); });
    }
    void stopWork() {
        std::error_code ignored;
        fs::remove(work_, ignored);
    }
    std::string text() const { return entry_->text(); }

private:
    fs::path work_;
    std::unique_ptr<TkEntry> entry_;
};

// What another program reads of the clipboard or of PRIMARY, as xclip prints it.
std::string readWithXclip(const fs::path& folder, const std::string& selection) {
    BackgroundProcess reader({"/usr/bin/xclip", "-o", "-selection", selection}, {}, folder / "xclip-read.txt");
    reader.stop(0, Seconds{10});
    return readFile(folder / "xclip-read.txt");
}

}  // namespace

// The program dictated into is stopped (SIGSTOP) while the first dictation is spoken and runs
// again only seconds after the second one's release: its paste keys are handled late, and both
// texts land once each, in order, the second as a sentence of its own after the late first,
// without a word of failure. A third dictation afterwards reads as a new sentence too.
TEST(DictationSeamsDesktop, TwoDictationsIntoAStoppedTkEntryLandOnceEachInOrder) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto first = DesktopSession::speech(app.home() / "first.wav", "the quarterly numbers were strong");
    const auto second = DesktopSession::speech(app.home() / "second.wav", "please send the report to the finance team");
    const auto third = DesktopSession::speech(app.home() / "third.wav", "please review the quarterly draft");
    const int wish = entry.pid();
    struct Resume {
        int pid;
        ~Resume() { ::kill(pid, SIGCONT); }  // whatever fails, the program runs again
    } resume{wish};
    DesktopSession::holdKeysWhilePlaying("alt+space", first, [&] { ::kill(wish, SIGSTOP); });
    ASSERT_TRUE(app.waitForLog("The window has not taken its paste yet", Seconds{40})) << app.log();
    DesktopSession::holdKeysWhilePlaying("alt+space", second);
    ASSERT_TRUE(app.waitForLog("this paste waits for it", Seconds{40})) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_TRUE(entry.text().empty());
    ::kill(wish, SIGCONT);
    ASSERT_TRUE(eventually(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= 2; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return count(entry.text(), ".") == 2; })) << entry.text();
    DesktopSession::holdKeysWhilePlaying("alt+space", third);
    ASSERT_TRUE(eventually(Seconds{40}, [&] { return count(app.log(), "Dictation session complete") >= 3; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return count(entry.text(), ".") == 3; })) << entry.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto text = lower(entry.text());
    const auto log = app.log();
    // Told apart by words only each was heard with (the recognizer now and then hears another).
    const auto firstHeard = heardIn(log, 1).value_or(""), secondHeard = heardIn(log, 2).value_or("");
    const auto thirdHeard = heardIn(log, 3).value_or("");
    const auto firstWord = wordOnlyIn(firstHeard, secondHeard + " " + thirdHeard);
    const auto secondWord = wordOnlyIn(secondHeard, firstHeard + " " + thirdHeard);
    ASSERT_FALSE(firstWord.empty() || secondWord.empty()) << log;
    EXPECT_EQ(count(text, firstWord), 1u) << text;
    EXPECT_EQ(count(text, secondWord), 1u) << text;
    EXPECT_LT(text.find(firstWord), text.find(secondWord)) << text;
    // "<first>. <second>. <third>."
    EXPECT_EQ(sentenceJoins(text), "spaced, spaced") << text;
    EXPECT_EQ(log.find("Paste failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Paste was not received"), std::string::npos) << log;
    EXPECT_EQ(app.historyCount(), 3);
    EXPECT_EQ(app.quit(), 0);
}

// xterm takes no question from the window manager; stopped for two seconds at the paste, it gets
// the text once it runs again, once, and nothing tells the user the paste failed (whose advice,
// Shift+Insert, would have pasted it twice).
TEST(DictationSeamsDesktop, AnXtermStoppedAtThePasteGetsTheTextOnceWithoutAFailure) {
    DesktopSession app;
    app.start();
    XtermTarget xterm(app.home());
    const auto wav = DesktopSession::speech(app.home() / "xterm.wav", "please send the quarterly report today");
    const int pid = xterm.pid();
    struct Resume {
        int pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{pid};
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { ::kill(pid, SIGSTOP); });
    ASSERT_TRUE(app.waitForLog("Polished:", Seconds{30})) << app.log();  // its paste keys go out now
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(app.waitForLog("Dictation session complete", Seconds{30})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return !xterm.text().empty(); })) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto text = lower(xterm.text());
    EXPECT_EQ(count(text, "quarterly"), 1u) << text;
    EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.log().find("Paste was not received"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

// While a stopped program has not read its paste, the user copies a text elsewhere (the clipboard,
// for a Tk entry) or merely selects one (PRIMARY, which xterm pastes from). Vantrel cannot stop
// that and never takes it back: it says the window may have pasted what was copied, keeps the
// dictation in History, and never calls it complete. The same stop without a copy is the twin
// above: the text lands once and all is well.
TEST(DictationSeamsDesktop, ACopyOrSelectionWhileAStoppedWindowWaitsIsToldAndStaysTheUsers) {
    for (const bool xterm : {false, true}) {
        SCOPED_TRACE(xterm ? "xterm, a selection elsewhere" : "Tk, a copy elsewhere");
        DesktopSession app;
        app.start();
        std::optional<TkEntry> entry;
        std::optional<XtermTarget> term;
        if (xterm)
            term.emplace(app.home());
        else
            entry.emplace(app.home());
        const int pid = xterm ? term->pid() : entry->pid();
        struct Resume {
            int pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{pid};
        const auto wav = DesktopSession::speech(app.home() / "wait.wav", "please send the quarterly report today");
        DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { ::kill(pid, SIGSTOP); });
        // Copied once the keys have surely gone: a copy made before Vantrel put the text up would be
        // taken over by the paste itself, as a copy a moment before any paste is. The copy before the
        // stall is noted is the unit tests' on the fake clock.
        ASSERT_TRUE(app.waitForLog("The window has not handled the paste keys yet", Seconds{40})) << app.log();
        writeAll(app.home() / "user-copy", "USER COPY");
        BackgroundProcess copy({"/usr/bin/xclip", "-selection", xterm ? "primary" : "clipboard", "-quiet",
                                (app.home() / "user-copy").string()},
                               {}, app.home() / "xclip.txt");
        ASSERT_TRUE(app.waitForLog("Another program took the clipboard before the window read the paste", Seconds{20}))
            << app.log();
        ::kill(pid, SIGCONT);
        ASSERT_TRUE(app.waitForLog("[ERROR] Paste failed: Another program took the clipboard", Seconds{20}))
            << app.log();
        const auto log = app.log();
        EXPECT_EQ(log.find("Dictation session complete"), std::string::npos) << log;
        EXPECT_TRUE(copy.running()) << "the user's copy was taken back";
        EXPECT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == 1; })) << log;
        EXPECT_EQ(app.quit(), 0);
    }
}

// Two windows of one Tk program (one X client): a dictation waits in window "one" while the
// program is stopped, and a second is spoken into window "two" of the same program. Served as a
// client, the program would read the first text for both pastes; the second waits behind the
// first instead, and once the program runs "two" gets its own text, once, and never the first.
// (Tk drops the keys that reached "one" once another of its windows has the focus when it runs
// again, whatever Vantrel does: what "one" gets is not asked here.)
TEST(DictationSeamsDesktop, TheSecondWindowOfAStoppedProgramGetsItsOwnTextNeverTheFirst) {
    DesktopSession app;
    app.start();
    const auto title = "Vantrel Two Windows " + std::to_string(::getpid());
    const auto script = app.home() / "two-windows.tcl";
    writeAll(script, R"(
lassign $argv title folder
proc field {top name} {
    global folder
    entry $top.e -width 50 -textvariable ::content($name)
    pack $top.e
    trace add variable ::content($name) write [list save $name]
    # Each window's entry has the keyboard whenever its window does.
    focus $top.e
}
proc save {name args} {
    global folder
    set out [open [file join $folder $name.part] w]
    puts -nonewline $out $::content($name)
    close $out
    file rename -force [file join $folder $name.part] [file join $folder $name.txt]
}
wm title . "$title one"
field "" one
toplevel .two
wm title .two "$title two"
field .two two
)");
    BackgroundProcess tk({"/usr/bin/wish", script.string(), title, app.home().string()}, {},
                         app.home() / "two-windows-output.txt");
    const int wish = tk.pid();
    struct Resume {
        int pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{wish};
    activateWindow(title + " two", app.home());
    activateWindow(title + " one", app.home());
    const auto first = DesktopSession::speech(app.home() / "first.wav", "the quarterly numbers were strong");
    const auto second = DesktopSession::speech(app.home() / "second.wav", "please send the report to the finance team");
    DesktopSession::holdKeysWhilePlaying("alt+space", first, [&] { ::kill(wish, SIGSTOP); });
    ASSERT_TRUE(app.waitForLog("The window has not taken its paste yet", Seconds{40})) << app.log();
    activateWindow(title + " two", app.home());
    DesktopSession::holdKeysWhilePlaying("alt+space", second);
    ASSERT_TRUE(app.waitForLog("this paste waits for it", Seconds{40})) << app.log();
    ::kill(wish, SIGCONT);
    const auto one = [&] { return lower(readFile(app.home() / "one.txt")); };
    const auto two = [&] { return lower(readFile(app.home() / "two.txt")); };
    ASSERT_TRUE(eventually(Seconds{30}, [&] { return !two().empty(); }))
        << "one: " << one() << "\ntwo: " << two() << "\n"
        << readFile(app.home() / "two-windows-output.txt.err") << "\n"
        << shellOutput("xdotool getactivewindow getwindowname") << "\n"
        << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto log = app.log();
    const auto firstHeard = heardIn(log, 1).value_or(""), secondHeard = heardIn(log, 2).value_or("");
    const auto firstWord = wordOnlyIn(firstHeard, secondHeard), secondWord = wordOnlyIn(secondHeard, firstHeard);
    ASSERT_FALSE(firstWord.empty() || secondWord.empty()) << log;
    EXPECT_EQ(count(two(), secondWord), 1u) << two();
    EXPECT_EQ(count(two(), firstWord), 0u) << two();
    EXPECT_EQ(count(one(), secondWord), 0u) << one();
    EXPECT_EQ(app.historyCount(), 2);
    EXPECT_EQ(app.quit(), 0);
}

// A Tk program that does not read its input when its paste keys come, without being stopped:
// computing (running, its processor time growing), asleep in a call of its own, or waiting for a
// worker thread that computes (asleep too, its connection to the display unread). It reads them
// only once it is let go, seconds later: its paste waits for it as a stopped program's does, the
// text lands once, and nothing tells the user the paste failed (whose advice would paste it twice).
TEST(DictationSeamsDesktop, ATkProgramBusyAtThePasteGetsTheTextOnceWithoutAFailure) {
    using Busy = BusyTkEntry::Busy;
    const struct {
        const char* name;
        Busy busy;
    } cases[] = {
        {"computing", Busy::computing},
        {"asleep in a call of its own", Busy::asleep},
        {"waiting on a busy worker thread", Busy::waitingOnAWorker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopSession app;
        app.start();
        BusyTkEntry entry(app.home(), c.busy);
        const auto wav = DesktopSession::speech(app.home() / "busy.wav", "please send the quarterly report today");
        bool working = false;
        DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { working = entry.startWork(); });
        ASSERT_TRUE(working);
        ASSERT_TRUE(eventually(Seconds{40}, [&] {
            const auto log = app.log();
            return log.find("The window has not taken its paste yet") != std::string::npos ||
                   log.find("Paste failed") != std::string::npos;
        })) << app.log();
        EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
        EXPECT_TRUE(entry.text().empty());
        entry.stopWork();
        ASSERT_TRUE(app.waitForLog("The paste went in once the window responded", Seconds{30})) << app.log();
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return !entry.text().empty(); })) << app.log();
        EXPECT_EQ(count(lower(entry.text()), "quarterly"), 1u) << entry.text();
        EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
        EXPECT_EQ(app.log().find("Paste was not received"), std::string::npos) << app.log();
        // The row is written on the history queue, after the turn ended; the log says how the
        // field was read, should none come.
        EXPECT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == 1; })) << app.log();
        EXPECT_EQ(app.quit(), 0);
    }
}

// The twin of the above: a Tk window that runs and has no text field reads the paste keys at once
// and takes nothing, and the user is told so at once, with no wait for the window.
TEST(DictationSeamsDesktop, AnIdleTkWindowWithoutATextFieldFailsThePasteAtOnce) {
    DesktopSession app;
    app.start();
    const auto title = "Vantrel Tk Label " + std::to_string(::getpid());
    const auto script = app.home() / "tk-label";
    writeAll(script, "wm title . [lindex $argv 0]\nlabel .l -text {Nothing to type into}\npack .l\nfocus -force .\n");
    BackgroundProcess tk({"/usr/bin/wish", script.string(), title}, {}, app.home() / "tk-label-output.txt");
    activateWindow(title, app.home());
    const auto wav = DesktopSession::speech(app.home() / "label.wav", "please send the quarterly report today");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("Polished:", Seconds{40})) << app.log();
    const auto polished = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.waitForLog("Paste failed: No text field took the paste", Seconds{20})) << app.log();
    // The deadline counted from the window having read its keys, not a wait for a window that did not.
    EXPECT_LT(std::chrono::steady_clock::now() - polished, Seconds{4});
    EXPECT_EQ(app.log().find("The window has not taken its paste yet"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

// A paste waits for a stopped program (Tk's, GTK's, xterm's), with "Preserve content", and
// meanwhile another program reads what that program is to paste: xclip reads the clipboard, or
// the selection that xterm pastes, or a Ctrl+V pastes the clipboard into another program's
// window. That is no read of the waiting window's: the paste goes on waiting, nothing is put back
// under it, and once the program runs it pastes its own text, once, never what the user had
// copied or selected before, which comes back after. The twin: nobody else reads, and the
// window's own read ends the wait.
TEST(DictationSeamsDesktop, AnotherProgramsReadIsNoReadOfTheWindowAPasteWaitsFor) {
    enum class Target { tk, gtk, xterm };
    enum class Read { none, xclipClipboard, xclipPrimary, pasteElsewhere };
    const struct {
        const char* name;
        Target target;
        Read read;
    } cases[] = {
        {"nobody else reads", Target::tk, Read::none},
        {"xclip reads the clipboard a Tk entry waits for", Target::tk, Read::xclipClipboard},
        {"xclip reads the clipboard a GTK entry waits for", Target::gtk, Read::xclipClipboard},
        {"a Ctrl+V in another program's window", Target::tk, Read::pasteElsewhere},
        {"xclip reads the selection xterm waits for", Target::xterm, Read::xclipPrimary},
    };
    DesktopSession::Options options;
    options.settings["clipboardHandling"] = "Preserve content";
    DesktopSession app(options);
    app.start();
    const ClipboardOwner copied(app.home(), "copied before");
    writeAll(app.home() / "selected", "selected before");
    BackgroundProcess selected(
        {"/usr/bin/xclip", "-selection", "primary", "-quiet", (app.home() / "selected").string()}, {},
        app.home() / "xclip-selected.txt");
    ASSERT_TRUE(eventually(Seconds{20}, [&] { return readWithXclip(app.home(), "primary") == "selected before"; }));
    const auto wav = DesktopSession::speech(app.home() / "waiting.wav", "please send the quarterly report today");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TkEntry> elsewhere;
        if (c.read == Read::pasteElsewhere) elsewhere = std::make_unique<TkEntry>(app.home(), "elsewhere");
        std::unique_ptr<TkEntry> tk;
        std::unique_ptr<ZenityDialog> gtk;
        std::unique_ptr<XtermTarget> xterm;
        int pid = 0;
        if (c.target == Target::tk) pid = (tk = std::make_unique<TkEntry>(app.home(), "waiting"))->pid();
        if (c.target == Target::gtk)
            pid = (gtk = std::make_unique<ZenityDialog>(app.home(), ZenityDialog::Kind::entry))->pid();
        if (c.target == Target::xterm) pid = (xterm = std::make_unique<XtermTarget>(app.home()))->pid();
        struct Resume {
            int pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{pid};

        const auto waited = count(app.log(), "The window has not taken its paste yet");
        const auto wentIn = count(app.log(), "The paste went in once the window responded");
        DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { ::kill(pid, SIGSTOP); });
        ASSERT_TRUE(eventually(Seconds{40}, [&] {
            return count(app.log(), "The window has not taken its paste yet") > waited;
        })) << app.log();
        if (c.read == Read::xclipClipboard) {
            EXPECT_NE(lower(readWithXclip(app.home(), "clipboard")).find("quarterly"), std::string::npos);
        }
        if (c.read == Read::xclipPrimary) {
            EXPECT_NE(lower(readWithXclip(app.home(), "primary")).find("quarterly"), std::string::npos);
        }
        if (c.read == Read::pasteElsewhere) {
            elsewhere->focus();
            DesktopSession::pressKeys("ctrl+v");
            EXPECT_TRUE(eventually(Seconds{10},
                                   [&] { return lower(elsewhere->text()).find("quarterly") != std::string::npos; }));
        }
        // A read taken for the window's would end the wait at the next look, a fiftieth of a second on.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(count(app.log(), "The paste went in once the window responded"), wentIn) << app.log();

        ::kill(pid, SIGCONT);
        ASSERT_TRUE(eventually(Seconds{30}, [&] {
            return count(app.log(), "The paste went in once the window responded") > wentIn;
        })) << app.log();
        std::string pasted;
        if (tk) {
            ASSERT_TRUE(eventually(Seconds{10}, [&] { return !(pasted = tk->text()).empty(); }));
        }
        if (gtk) pasted = gtk->submit().value_or("");
        if (xterm) {
            ASSERT_TRUE(eventually(Seconds{10}, [&] { return !(pasted = xterm->text()).empty(); }));
        }
        EXPECT_EQ(count(lower(pasted), "quarterly"), 1u) << pasted;
        EXPECT_EQ(pasted.find("before"), std::string::npos) << pasted;
        // What the user had copied and selected comes back once the window read its text.
        EXPECT_TRUE(eventually(Seconds{10}, [&] { return ClipboardOwner::read(app.home()) == "copied before"; }));
        EXPECT_TRUE(eventually(Seconds{10}, [&] { return readWithXclip(app.home(), "primary") == "selected before"; }));
    }
    EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

// A Tk entry whose key handler blocks on the first paste key (the Ctrl) for a second or more,
// once: the program took all its keys in at once, its connection is read and its main thread
// asleep, but the rest of its keys wait in its own queue until the handler returns. It pastes
// then, once, and nothing says the paste failed (whose advice would paste it twice); a block
// shorter than the wait for a silent window does not even make the paste wait.
TEST(DictationSeamsDesktop, ATkEntryBlockingInItsFirstPasteKeyGetsTheTextOnceWithoutAFailure) {
    DesktopSession app;
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "blocking.wav", "please send the quarterly report today");
    int dictations = 0;
    for (const int ms : {1000, 2500, 5000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        TkEntry entry(app.home(), "blocking " + std::to_string(ms), R"(
set blocked 0
bind .e <KeyPress> {
    if {!$blocked && [string match Control* %K]} {
        set blocked 1
        after )" + std::to_string(ms) + R"(
    }
}
)");
        const auto waited = count(app.log(), "The window has not taken its paste yet");
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        ASSERT_TRUE(eventually(Seconds{40}, [&] {
            return count(app.log(), "Dictation session complete") >= static_cast<std::size_t>(dictations);
        })) << app.log();
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return !entry.text().empty(); })) << app.log();
        EXPECT_EQ(count(lower(entry.text()), "quarterly"), 1u) << entry.text();
        EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
        EXPECT_EQ(app.log().find("Paste was not received"), std::string::npos) << app.log();
        if (ms < 3000) {
            EXPECT_EQ(count(app.log(), "The window has not taken its paste yet"), waited) << app.log();
        }
    }
    EXPECT_EQ(app.historyCount(), dictations);
    EXPECT_EQ(app.quit(), 0);
}

// A program stopped while its paste waits, then killed: its window is gone before it took the
// paste, and the user is told so, whichever toolkit made it (Tk and xterm take no liveness
// question from the window manager and are told by their process; GTK's window answers it).
TEST(DictationSeamsDesktop, AStoppedWindowKilledWhileItsPasteWaitsIsToldClosed) {
    DesktopSession app;
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "killed.wav", "please send the quarterly report today");
    const struct {
        const char* name;
        std::function<std::pair<std::shared_ptr<void>, int>(const fs::path&)> open;
    } cases[] = {
        {"Tk",
         [](const fs::path& home) {
             auto entry = std::make_shared<TkEntry>(home);
             return std::pair<std::shared_ptr<void>, int>{entry, entry->pid()};
         }},
        {"xterm",
         [](const fs::path& home) {
             auto xterm = std::make_shared<XtermTarget>(home);
             return std::pair<std::shared_ptr<void>, int>{xterm, xterm->pid()};
         }},
        {"GTK",
         [](const fs::path& home) {
             auto dialog = std::make_shared<ZenityDialog>(home, ZenityDialog::Kind::entry);
             return std::pair<std::shared_ptr<void>, int>{dialog, dialog->pid()};
         }},
    };
    std::size_t failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = c.open(app.home());
        const int pid = opened.second;
        struct Kill {
            int pid;
            ~Kill() { ::kill(pid, SIGKILL); }  // whatever fails, nothing stays stopped
        } kill{pid};
        const auto waited = count(app.log(), "The window has not taken its paste yet");
        DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { ::kill(pid, SIGSTOP); });
        ASSERT_TRUE(eventually(Seconds{40}, [&] {
            return count(app.log(), "The window has not taken its paste yet") > waited;
        })) << app.log();
        ::kill(pid, SIGKILL);
        ++failures;
        ASSERT_TRUE(eventually(Seconds{30}, [&] { return count(app.log(), "Paste failed") == failures; })) << app.log();
        const auto log = app.log();
        const auto last = log.rfind("Paste failed");
        EXPECT_EQ(log.substr(last, log.find('\n', last) - last),
                  "Paste failed: The window you dictated into closed before it took the paste")
            << log;
    }
    EXPECT_EQ(app.log().find("No text field took the paste"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}
