// build/vantrel as a user runs it, pasting into a text field whose handler of the paste keys works
// for a while before it pastes, keeping its window alive meanwhile: it runs the toolkit's event
// loop itself between rounds of its work, as a program showing progress does. Its window reads
// its input and answers the desktop's questions all along, as an idle one does; its program reads
// the text only once the handler returns. Tk, GTK and Qt, each beside windows that must go on as
// before: one with no text field, one whose program is stopped.
#include "DesktopSession.h"
#include "SeamTargets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

using namespace vantrel::desktop;

namespace {

using Clock = std::chrono::steady_clock;

// A GTK 3 entry (or, with `field` false, a window with a label alone) in a Python program, whose
// key handler runs GTK's events itself for `busy` seconds on the first paste key, pausing 50 ms
// between rounds, and then lets the entry paste. What the entry holds is written to a file on
// every change.
class GtkWindow {
public:
    GtkWindow(const fs::path& folder, bool field, double busy)
        : file_(folder / "gtk-entry.txt"), title_("Vantrel GTK Target " + std::to_string(::getpid())) {
        const auto script = folder / "gtk-target.py";
        writeAll(script, R"(
import sys, time, os, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk
title, out, field, busy = sys.argv[1], sys.argv[2], sys.argv[3] == 'field', float(sys.argv[4])
window = Gtk.Window(title=title)
window.set_default_size(640, 48)
window.connect('destroy', Gtk.main_quit)
if not field:
    window.add(Gtk.Label(label='Nothing to type into'))
else:
    entry = Gtk.Entry()
    window.add(entry)
    def save(e):
        with open(out + '.part', 'w') as f:
            f.write(e.get_text())
        os.replace(out + '.part', out)
    entry.connect('changed', save)
    worked = [False]
    def key(widget, event):
        if worked[0] or busy <= 0 or not (event.state & Gdk.ModifierType.CONTROL_MASK) \
                or Gdk.keyval_to_lower(event.keyval) != Gdk.KEY_v:
            return False
        worked[0] = True
        start = time.time()
        while time.time() - start < busy:
            while Gtk.events_pending():
                Gtk.main_iteration_do(False)
            time.sleep(0.05)
        return False
    entry.connect('key-press-event', key)
window.show_all()
Gtk.main()
)");
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/python3", script.string(), title_, file_.string(),
                                     field ? "field" : "label", std::to_string(busy)},
            std::vector<std::string>{}, folder / "gtk-output.txt");
        activateWindow(title_, folder);
    }
    ~GtkWindow() { process_->stop(SIGTERM, Seconds{5}); }
    std::string text() const { return readFile(file_); }
    int pid() const { return process_->pid(); }

private:
    fs::path file_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

// The harness's Tk entry with a handler of its own added before the entry's: on the first paste
// key it runs Tk's events itself for `busy` seconds, pausing 50 ms between rounds.
std::unique_ptr<TkEntry> busyTkEntry(const fs::path& folder, double busy) {
    return std::make_unique<TkEntry>(folder, "busy",
                                     R"(
set worked 0
bind .e <Control-Key> {+
    if {!$worked && "%K" eq "v"} {
        set worked 1
        set end [expr {[clock milliseconds] + )" +
                                         std::to_string(static_cast<int>(busy * 1000)) +
                                         R"(}]
        while {[clock milliseconds] < $end} { update; after 50 }
    }
}
)");
}

// What the case's programs said on their standard error, for a failure's message.
std::string errors(const fs::path& folder) {
    std::string said;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".err")
            said += entry.path().filename().string() + ": " + readFile(entry.path()) + "\n";
    return said;
}

enum class Toolkit { tk, gtk, qt };
enum class Target {
    busy,     // a text field whose handler of the paste keys works `seconds` before it pastes
    noField,  // nothing takes text: told failed as before
    stopped,  // a plain text field whose program is stopped for `seconds` at the paste
};

// One window of a case, whichever toolkit made it.
struct Opened {
    std::shared_ptr<void> window;
    std::function<std::string()> text;
    int pid = 0;
};

Opened open(Toolkit toolkit, Target target, double seconds, const fs::path& folder) {
    fs::create_directories(folder);
    const double busy = target == Target::busy ? seconds : 0;
    switch (toolkit) {
        case Toolkit::tk: {
            std::shared_ptr<TkEntry> entry = busy > 0 ? busyTkEntry(folder, busy) : std::make_unique<TkEntry>(folder);
            return {entry, [entry] { return entry->text(); }, entry->pid()};
        }
        case Toolkit::gtk: {
            auto window = std::make_shared<GtkWindow>(folder, target != Target::noField, busy);
            return {window, [window] { return window->text(); }, window->pid()};
        }
        case Toolkit::qt: {
            auto field = std::make_shared<TargetField>(
                folder, target == Target::noField ? TargetField::Kind::noField : TargetField::Kind::text, busy);
            return {field, [field] { return field->text(); }, field->pid()};
        }
    }
    return {};
}

// The longer work a case proves a wait with: past the wait for a stopped window's keys. Set
// VANTREL_BUSY_SECONDS to try others by hand (6 s, say).
double longWork() {
    const char* set = std::getenv("VANTREL_BUSY_SECONDS");
    return set ? std::atof(set) : 3;
}

struct Case {
    std::string name;
    Toolkit toolkit;
    Target target;
    double seconds = 0;
};

// Runs the cases one after another in one application, each in a window of its own; with
// "Preserve content" the user's own copy is on the clipboard before each.
void run(const std::vector<Case>& cases, bool preserve) {
    DesktopSession::Options options;
    if (preserve) options.settings["clipboardHandling"] = "Preserve content";
    DesktopSession app(options);
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "busy.wav", "please send the quarterly report today");
    int dictations = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (preserve ? ", Preserve content" : ", clipboard left as it is"));
        const auto folder = app.home() / ("case" + std::to_string(dictations));
        fs::create_directories(folder);
        std::optional<ClipboardOwner> userCopy;
        if (preserve) userCopy.emplace(folder, "USER OLD");
        const auto opened = open(c.toolkit, c.target, c.seconds, folder);
        struct Resume {
            int pid;
            ~Resume() { ::kill(pid, SIGCONT); }  // whatever fails, nothing stays stopped
        } resume{opened.pid};
        const auto before = [&](const char* line) { return count(app.log(), line); };
        const auto failed = before("Paste failed"), complete = before("Dictation session complete");
        const auto notReceived = before("Paste was not received");
        const auto waiting = before("The window has not taken its paste yet");
        const auto polished = before("Polished:");

        DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] {
            if (c.target == Target::stopped) ::kill(opened.pid, SIGSTOP);
        });
        ++dictations;
        ASSERT_TRUE(eventually(Seconds{60}, [&] { return count(app.log(), "Polished:") > polished; })) << app.log();
        const auto keys = Clock::now();

        if (c.target == Target::noField) {
            ASSERT_TRUE(eventually(Seconds{20}, [&] {
                return count(app.log(), "Paste failed: No text field took the paste") > failed;
            })) << app.log();
            const Seconds took = Clock::now() - keys;
            std::cout << "[ figure ] " << c.name << ": told failed " << took.count() << " s after the text was ready\n";
            // Told from a window at rest at the same deadline as before, well within a stopped one's wait.
            EXPECT_LT(took, Seconds{4});
            EXPECT_EQ(count(app.log(), "The window has not taken its paste yet"), waiting) << app.log();
            continue;
        }

        if (c.target == Target::stopped) {
            ASSERT_TRUE(eventually(Seconds{20}, [&] {
                return count(app.log(), "The window has not taken its paste yet") > waiting;
            })) << app.log();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_TRUE(opened.text().empty());
            ::kill(opened.pid, SIGCONT);
        }
        // When the session calls the paste done, and when the field shows the text.
        std::optional<Clock::time_point> completeAt, textAt;
        ASSERT_TRUE(eventually(Seconds{40},
                               [&] {
                                   if (!completeAt && count(app.log(), "Dictation session complete") > complete)
                                       completeAt = Clock::now();
                                   if (!textAt && !opened.text().empty()) textAt = Clock::now();
                                   return completeAt && textAt;
                               }))
            << "complete: " << completeAt.has_value() << ", text: " << opened.text() << "\n"
            << errors(folder) << app.log();
        // Never done before the program read the text (a loaded machine may write the field's file
        // late, but not by seconds).
        EXPECT_LT(*textAt, *completeAt + std::chrono::seconds(1))
            << Seconds(*textAt - *completeAt).count() << " s after it was called done\n"
            << app.log();
        std::cout << "[ figure ] " << c.name << ": the field showed the text " << Seconds(*textAt - keys).count()
                  << " s and the session called it done " << Seconds(*completeAt - keys).count()
                  << " s after the text was ready\n";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto text = lower(opened.text());
        EXPECT_EQ(count(text, "quarterly"), 1u) << text;
        EXPECT_EQ(text.find("user old"), std::string::npos) << text;
        EXPECT_EQ(count(app.log(), "Paste failed"), failed) << app.log();
        EXPECT_EQ(count(app.log(), "Paste was not received"), notReceived) << app.log();
        if (c.target == Target::stopped || c.seconds > 3) {
            EXPECT_GT(count(app.log(), "The window has not taken its paste yet"), waiting) << app.log();
        }
        // The user's own copy is back once the program read the text.
        if (preserve) {
            EXPECT_TRUE(eventually(Seconds{10}, [&] { return ClipboardOwner::read(folder) == "USER OLD"; }));
        }
        EXPECT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == dictations; })) << app.log();
    }
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace

// With "Preserve content": each toolkit's field working past the wait for a stopped window's keys
// gets the dictation once, the user's copy comes back after its read, and nothing says the paste
// failed or was done before. Beside them, a stopped Qt field's paste waits as before, and windows
// with nothing to type into are told failed as before, at the same deadline.
TEST(BusyPasteKeysDesktop, AFieldWorkingOnItsPasteKeysGetsTheTextOnceAndThenTheUsersCopyComesBack) {
    const double work = longWork();
    std::ostringstream busy;
    busy << "busy " << work << " s";
    run({{"Tk, " + busy.str(), Toolkit::tk, Target::busy, work},
         {"GTK, " + busy.str(), Toolkit::gtk, Target::busy, work},
         {"Qt, " + busy.str(), Toolkit::qt, Target::busy, work},
         {"Qt, stopped", Toolkit::qt, Target::stopped, 0},
         {"GTK, no text field", Toolkit::gtk, Target::noField, 0},
         {"Qt, no text field", Toolkit::qt, Target::noField, 0}},
        true);
}

// With the clipboard left as it is: a second's work, within the deadline after the window handled
// its keys, is an ordinary paste, once, in each toolkit.
TEST(BusyPasteKeysDesktop, AFieldWorkingASecondOnItsPasteKeysGetsTheTextOnce) {
    run({{"Tk, busy 1 s", Toolkit::tk, Target::busy, 1},
         {"GTK, busy 1 s", Toolkit::gtk, Target::busy, 1},
         {"Qt, busy 1 s", Toolkit::qt, Target::busy, 1}},
        false);
}
