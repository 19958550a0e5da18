// build/vantrel as a user runs it, at the end of the user's session: the X server going away under
// it (a logout, a crashed session), and a quit after a dictation while a clipboard manager runs.
// Each on a display of the test's own, with openbox as shipped (which holds Alt+Space: the
// dictation shortcut is another one here).
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "platform/Ascii.h"

#include "support/TestMicrophone.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using namespace vantrel::desktop;

namespace {

constexpr const char* kSentence = "please send the quarterly report today";

DesktopSession::Options onOwnDisplay() {
    DesktopSession::Options options;
    options.settings["transcribeShortcut"] = "control+option+d";
    options.settings["clipboardHandling"] = "Preserve content";
    return options;
}
constexpr const char* kShortcutKeys = "ctrl+alt+d";

// A folder for one display's files, removed with it.
struct Scratch {
    fs::path path;
    Scratch() {
        char pattern[] = "/tmp/vantrel-session-end-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch folder");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The history archive as another program reads it: its texts, oldest first, or nothing when it
// cannot be read or is damaged.
std::optional<std::vector<std::string>> historyTexts(const fs::path& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> texts;
    auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
        int rc = SQLITE_ROW;
        while (ok && (rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
        sqlite3_finalize(statement);
        return ok && rc == SQLITE_DONE;
    };
    std::string integrity;
    const bool checked = each("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
        integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    std::vector<std::string> rows;
    if (checked && integrity == "ok" &&
        each("SELECT original_text FROM history_entries ORDER BY id",
             [&](sqlite3_stmt* s) { rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); }))
        texts = std::move(rows);
    sqlite3_close(db);
    return texts;
}

bool selectionOwned(const char* selection) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
    XCloseDisplay(display);
    return owned;
}

// The clipboard's content of that type, as another application reads it; nothing when nobody
// holds the clipboard.
std::optional<std::string> clipboardContent(const fs::path& scratch, const std::string& type) {
    if (!selectionOwned("CLIPBOARD")) return std::nullopt;
    const auto out = scratch / "clipboard-read";
    BackgroundProcess reader({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", type}, {}, out);
    if (reader.stop(0, Seconds{10}) != 0) return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int occurrences(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// A clipboard manager that never answers (a frozen settings daemon): a Tk program that owns
// CLIPBOARD_MANAGER and hangs on the first request it is asked.
class SilentClipboardManager {
public:
    explicit SilentClipboardManager(const fs::path& folder) {
        const auto script = folder / "silent-manager";
        std::ofstream(script) << "wm withdraw .\n"
                                 "proc hang {offset maxChars} { after 600000 }\n"
                                 "foreach type {SAVE_TARGETS TARGETS MULTIPLE} {\n"
                                 "    selection handle -selection CLIPBOARD_MANAGER -type $type . hang\n"
                                 "}\n"
                                 "selection own -selection CLIPBOARD_MANAGER .\n";
        process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/usr/bin/wish", script.string()},
                                                       std::vector<std::string>{}, folder / "silent-manager.txt");
    }
    bool started() const {
        return eventually(Seconds{10}, [] { return selectionOwned("CLIPBOARD_MANAGER"); });
    }

private:
    std::unique_ptr<BackgroundProcess> process_;
};

// How many times each case of the session-end tables runs: once in CI, more by hand for figures
// (VANTREL_SESSION_END_RUNS=20).
int sessionEndRuns(int usual) {
    const char* runs = std::getenv("VANTREL_SESSION_END_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : usual;
}

// How a run ended and how long it took, on one line of the test's output (the figures are counted
// from these lines).
void report(const std::string& name, int run, const std::optional<int>& status, Seconds took,
            std::chrono::steady_clock::time_point runBegan) {
    std::string ending = "still running";
    if (status) ending = *status >= 128 ? "signal " + std::to_string(*status - 128) : "exit " + std::to_string(*status);
    const Seconds whole = std::chrono::steady_clock::now() - runBegan;
    std::printf("[ SESSION END ] %s, run %d: %s after %.2f s (the run: %.1f s)\n", name.c_str(), run, ending.c_str(),
                took.count(), whole.count());
    std::fflush(stdout);
}

// xfsettingsd, whose clipboard manager owns CLIPBOARD_MANAGER, on a session bus of its own in
// `folder`; the caller waits for the selection to be owned.
struct XfceClipboardManager {
    explicit XfceClipboardManager(const fs::path& folder)
        : bus("unix:path=" + (folder / "bus").string()),
          busDaemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + bus}, {}, folder / "dbus.txt"),
          busReady(eventually(Seconds{10}, [&] { return fs::exists(folder / "bus"); })),
          manager({"/usr/bin/xfsettingsd", "--no-daemon"},
                  {"DBUS_SESSION_BUS_ADDRESS=" + bus, "XDG_CONFIG_HOME=" + (folder / "xfce").string(), "NO_AT_BRIDGE=1"},
                  folder / "xfsettingsd.txt") {}
    std::string bus;
    BackgroundProcess busDaemon;
    bool busReady;
    BackgroundProcess manager;
};

}  // namespace

// The X server goes away: idle, while the shortcut is held and the user speaks, just after the
// release, the text final but not yet pasted, and as the preview of a released text appears under
// the pointer (Qt then loads the window's cursor over the display). Vantrel ends within moments
// each time: an exit (no crash signal), one line in its log that says why, the history as it was
// and readable, and the words of the released dictation kept in it. Three runs of each but the
// last, the server killed (a crash) or ended (a logout) in turn: the crashes this guards against
// came in some runs, not all.
TEST(SessionEndDesktop, TheXServerGoingAwayEndsVantrelInOrder) {
    enum class Moment { idle, recording, released, previewing };
    constexpr const char* kNames[] = {"idle", "recording", "released", "previewing"};
    for (const Moment moment : {Moment::idle, Moment::recording, Moment::released, Moment::previewing}) {
        // The popup's moment is met by chance, in few runs: once here, many times by hand.
        for (int run = 1; run <= sessionEndRuns(moment == Moment::previewing ? 1 : 3); ++run) {
            const std::string name = kNames[static_cast<int>(moment)];
            SCOPED_TRACE(name + ", run " + std::to_string(run));
            const auto began = std::chrono::steady_clock::now();
            Scratch scratch;
            StockOpenboxDisplay display(scratch.path);
            auto options = onOwnDisplay();
            if (moment == Moment::previewing) options.settings["previewBeforePaste"] = true;
            DesktopSession app(options);
            app.addHistoryRow("an earlier dictation", 1);
            app.start();
            const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
            std::unique_ptr<BackgroundProcess> speaking;
            if (moment != Moment::idle) {
                shellOutput(std::string("xdotool keydown ") + kShortcutKeys);
                speaking = std::make_unique<BackgroundProcess>(
                    std::vector<std::string>{"/usr/bin/paplay", "--device=" + vantrel::testsupport::microphoneSink(),
                                             wav.string()},
                    std::vector<std::string>{}, app.home() / "paplay.txt");
                ASSERT_TRUE(app.waitForLog("First non-empty partial received", Seconds{30})) << app.log();
            }
            if (moment == Moment::released) {
                // The shortcut's letter up, Ctrl and Alt still down: the paste waits for them (a
                // second at most), and the server goes while the text is final but not yet pasted.
                speaking->stop(0, Seconds{20});
                shellOutput("xdotool keyup d");
                ASSERT_TRUE(app.waitForLog("Transcribed [source=", Seconds{20})) << app.log();
            }
            if (moment == Moment::previewing) {
                speaking->stop(0, Seconds{20});
                shellOutput(std::string("xdotool keyup ") + kShortcutKeys);
                // The popup maps under the pointer a moment after the release, sooner or later as
                // the machine is busy: the runs end the server at steps from 0.2 s on, to meet it.
                std::this_thread::sleep_for(std::chrono::milliseconds(200 + 150 * ((run - 1) % 6)));
            }

            const auto ended = std::chrono::steady_clock::now();
            display.endServer(run % 2 == 0 ? SIGTERM : SIGKILL);
            const auto status = app.waitForExit(Seconds{20});
            const Seconds took = std::chrono::steady_clock::now() - ended;
            report(name, run, status, took, began);
            const auto log = app.log();
            ASSERT_TRUE(status) << "still running\n" << log;
            EXPECT_EQ(*status, 1) << log;  // 128 + n: a signal (SIGSEGV, SIGABRT) ended it
            EXPECT_LT(took.count(), 2.0) << log;
            EXPECT_EQ(occurrences(log, "The connection to the X display was lost"), 1) << log;
            EXPECT_NE(log.find("Vantrel terminated"), std::string::npos) << log;
            const auto texts = historyTexts(app.historyDatabase());
            ASSERT_TRUE(texts) << "the history cannot be read\n" << log;
            ASSERT_FALSE(texts->empty());
            EXPECT_EQ(texts->front(), "an earlier dictation");
            // The dictation is kept: as a row, and where no text covering its speech was kept yet
            // (the shortcut still held, or a loaded machine's recognizer behind), as its recording
            // for the next start.
            const auto recordings = app.dataFolder() / "Recordings to Transcribe";
            std::error_code ignored;
            const auto kept = fs::exists(recordings, ignored)
                                  ? std::distance(fs::directory_iterator(recordings), fs::directory_iterator())
                                  : 0;
            if (moment == Moment::idle) {
                EXPECT_EQ(texts->size(), 1u);
                EXPECT_EQ(kept, 0);
            } else {
                EXPECT_LE(texts->size(), 2u) << log;
                EXPECT_GE(texts->size() - 1 + kept, 1u) << log;
            }
            if (moment == Moment::recording) {
                EXPECT_EQ(kept, 1) << log;
            }
            if (moment == Moment::released && texts->size() == 2) {
                // The whole sentence as recognised, not the first words heard while it was spoken.
                EXPECT_GE(std::count(texts->back().begin(), texts->back().end(), ' '), 3) << texts->back();
            }
        }
    }
}

// The X server goes while Vantrel starts (a logout during the session's autostart): before it
// reached the display, while Qt connects to it and sets itself up, or while the launch builds the
// services and the windows, in steps of 0.3 s from 0.3 s to 2.7 s after the start, killed or ended
// in turn. Each time Vantrel ends as at a loss later on: status 1 (not Qt's abort), one line of its
// own on the terminal that says why (and at most one in the log), and the history as it was and
// readable.
TEST(SessionEndDesktop, TheXServerGoingAsVantrelStartsEndsItAsALaterLossDoes) {
    for (int run = 1; run <= sessionEndRuns(9); ++run) {
        const double after = 0.3 + 0.3 * ((run - 1) % 9);
        const std::string name = "the server gone " + std::to_string(after).substr(0, 4) + " s after the start";
        SCOPED_TRACE(name + ", run " + std::to_string(run));
        const auto began = std::chrono::steady_clock::now();
        Scratch scratch;
        StockOpenboxDisplay display(scratch.path);
        DesktopSession app(onOwnDisplay());
        app.addHistoryRow("an earlier dictation", 1);
        const auto vantrel = app.launchAgain("start.txt");
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        const auto ended = std::chrono::steady_clock::now();
        display.endServer(run % 2 == 0 ? SIGTERM : SIGKILL);
        const auto status = vantrel->stop(0, Seconds{20});
        const Seconds took = std::chrono::steady_clock::now() - ended;
        report(name, run, status, took, began);
        std::ifstream errors(app.home() / "start.txt.err");
        const std::string terminal(std::istreambuf_iterator<char>(errors), {});
        const std::string said = app.log() + terminal;
        ASSERT_TRUE(status) << "still running\n" << said;
        EXPECT_EQ(*status, 1) << said;  // 134: Qt's abort
        EXPECT_LT(took.count(), 5.0) << said;
        // Gone before Vantrel reached it, or lost after: told once either way, on the terminal.
        EXPECT_EQ(occurrences(terminal, "vantrel: The connection to the X display was lost") +
                      occurrences(terminal, "vantrel: cannot reach the X display"),
                  1)
            << said;
        EXPECT_LE(occurrences(app.log(), "The connection to the X display was lost"), 1) << said;
        const auto texts = historyTexts(app.historyDatabase());
        ASSERT_TRUE(texts) << "the history cannot be read\n" << said;
        EXPECT_EQ(*texts, std::vector<std::string>{"an earlier dictation"});
    }
}

// A logout as sessions end it: SIGTERM or SIGHUP, and the X server gone at once or a moment later
// while Vantrel quits; at idle, after a dictation (Vantrel then holds what the user had copied and
// hands it to the clipboard manager as it quits), and with a clipboard manager that never answers
// (the hand-off waits on it as the server goes). No signal ends Vantrel: it exits 0, the quit it
// was asked for, or 1 when it found the display gone before it took the signal in; its log says it
// terminated; the history is whole and readable.
TEST(SessionEndDesktop, ASignalThenTheDisplayGoingEndsVantrelQuietly) {
    struct Case {
        const char* name;
        int signal;
        double displayGoesAfter;  // seconds after the signal
        bool dictate;
        bool silentManager;
    };
    // Each signal with each moment, each state with one of them: a run costs a desktop and a
    // launch, so the table is kept to what tells the cases apart.
    constexpr Case kCases[] = {
        {"idle, SIGTERM, display gone at once", SIGTERM, 0, false, false},
        {"idle, SIGHUP, display gone a moment later", SIGHUP, 0.1, false, false},
        {"after a dictation, SIGHUP, display gone at once", SIGHUP, 0, true, false},
        {"silent clipboard manager, SIGTERM, display gone a moment later", SIGTERM, 0.5, true, true},
    };
    for (const auto& c : kCases) {
        for (int run = 1; run <= sessionEndRuns(1); ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            const auto began = std::chrono::steady_clock::now();
            Scratch scratch;
            StockOpenboxDisplay display(scratch.path);
            std::optional<SilentClipboardManager> manager;
            if (c.silentManager) {
                manager.emplace(scratch.path);
                ASSERT_TRUE(manager->started()) << "the silent clipboard manager did not start";
            }
            DesktopSession app(onOwnDisplay());
            app.addHistoryRow("an earlier dictation", 1);
            app.start();
            std::optional<TkEntry> entry;
            std::optional<BackgroundProcess> copy;
            if (c.dictate) {
                entry.emplace(app.home());
                std::ofstream(app.home() / "copied") << "what the user copied";
                copy.emplace(std::vector<std::string>{"/usr/bin/xclip", "-selection", "clipboard", "-quiet",
                                                      (app.home() / "copied").string()},
                             std::vector<std::string>{}, app.home() / "xclip.txt");
                ASSERT_TRUE(eventually(Seconds{10}, [&] {
                    return clipboardContent(scratch.path, "UTF8_STRING") == "what the user copied";
                }));
                const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
                DesktopSession::holdKeysWhilePlaying(kShortcutKeys, wav);
                ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{30})) << app.log();
                // The paste took the clipboard from xclip; Vantrel gave the user's text back and
                // holds it now.
                ASSERT_TRUE(eventually(Seconds{10}, [&] { return !copy->running(); })) << app.log();
            }

            const auto signalled = std::chrono::steady_clock::now();
            ::kill(app.pid(), c.signal);
            if (c.displayGoesAfter > 0) std::this_thread::sleep_for(std::chrono::duration<double>(c.displayGoesAfter));
            display.endServer(c.dictate ? SIGTERM : SIGKILL);
            const auto status = app.waitForExit(Seconds{20});
            const Seconds took = std::chrono::steady_clock::now() - signalled;
            report(c.name, run, status, took, began);
            const auto log = app.log();
            ASSERT_TRUE(status) << "still running\n" << log;
            EXPECT_TRUE(*status == 0 || *status == 1) << "exit status " << *status << "\n" << log;
            EXPECT_LT(took.count(), 5.0) << log;
            EXPECT_NE(log.find("Vantrel terminated"), std::string::npos) << log;
            const auto texts = historyTexts(app.historyDatabase());
            ASSERT_TRUE(texts) << "the history cannot be read\n" << log;
            ASSERT_EQ(texts->size(), c.dictate ? 2u : 1u) << log;
            EXPECT_EQ(texts->front(), "an earlier dictation");
        }
    }
}

// A dictation with "Preserve content" puts what the user had copied back on the clipboard, which
// Vantrel then holds for them. At a quit (SIGTERM, as a logout sends; the status button's Quit
// Vantrel) it goes to the desktop's clipboard manager, so another application still pastes it once
// Vantrel is gone: a text, an image large enough to be handed over in steps, and 25 MB of text to
// a manager on a loaded processor (it shares one with four busy programs), which takes many
// seconds over it and is let finish.
TEST(SessionEndDesktop, AQuitAfterADictationLeavesWhatTheUserCopiedWithTheClipboardManager) {
    struct Case {
        bool fromTheMenu;
        std::string type;
        std::string data;
        bool loadedManager;
    };
    std::string image(700 * 1024, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131 + 17) % 251);
    std::string large;
    while (large.size() < 25 * 1024 * 1024)
        large += "line " + std::to_string(large.size()) + std::string(1000, 'q') + "\n";
    const std::string lastProcessor = std::to_string(std::max(1u, std::thread::hardware_concurrency()) - 1);
    for (const auto& [fromTheMenu, type, data, loadedManager] :
         {Case{false, "UTF8_STRING", "what the user copied", false}, Case{true, "image/png", image, false},
          Case{false, "UTF8_STRING", large, true}}) {
        SCOPED_TRACE(loadedManager ? "25 MB to a loaded manager" : fromTheMenu ? "Quit Vantrel" : "SIGTERM");
        Scratch scratch;
        StockOpenboxDisplay display(scratch.path);
        // xfsettingsd, Xfce's settings daemon, whose clipboard manager owns CLIPBOARD_MANAGER. It
        // needs a session bus (its settings come from xfconf over it): a private one.
        const std::string bus = "unix:path=" + (scratch.path / "bus").string();
        BackgroundProcess busDaemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + bus}, {},
                                    scratch.path / "dbus.txt");
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return fs::exists(scratch.path / "bus"); }));
        std::vector<std::string> managerCommand{"/usr/bin/xfsettingsd", "--no-daemon"};
        if (loadedManager) managerCommand.insert(managerCommand.begin(), {"/usr/bin/taskset", "-c", lastProcessor});
        BackgroundProcess manager(managerCommand,
                                  {"DBUS_SESSION_BUS_ADDRESS=" + bus,
                                   "XDG_CONFIG_HOME=" + (scratch.path / "xfce").string(), "NO_AT_BRIDGE=1"},
                                  scratch.path / "xfsettingsd.txt");
        ASSERT_TRUE(eventually(Seconds{20}, [] { return selectionOwned("CLIPBOARD_MANAGER"); }))
            << "xfsettingsd's clipboard manager did not start";

        auto options = onOwnDisplay();
        options.environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        DesktopSession app(options);
        app.start();
        TkEntry entry(app.home());
        std::ofstream(app.home() / "copied", std::ios::binary) << data;
        BackgroundProcess copy(
            {"/usr/bin/xclip", "-selection", "clipboard", "-t", type, "-quiet", (app.home() / "copied").string()}, {},
            app.home() / "xclip.txt");
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return clipboardContent(scratch.path, type) == data; }));

        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying(kShortcutKeys, wav);
        ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{30})) << app.log();
        EXPECT_TRUE(eventually(Seconds{5}, [&] { return !entry.text().empty(); })) << app.log();
        // The paste took the clipboard from xclip, which has ended: what it held is Vantrel's to
        // serve now.
        EXPECT_TRUE(copy.stop(0, Seconds{10}));
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return clipboardContent(scratch.path, type) == data; })) << app.log();

        std::vector<std::unique_ptr<BackgroundProcess>> load;
        if (loadedManager)
            for (int i = 0; i < 4; ++i)
                load.push_back(std::make_unique<BackgroundProcess>(
                    std::vector<std::string>{"/usr/bin/taskset", "-c", lastProcessor, "/bin/sh", "-c",
                                             "while :; do :; done"},
                    std::vector<std::string>{}, scratch.path / ("load" + std::to_string(i) + ".txt")));
        const auto quitAt = std::chrono::steady_clock::now();
        if (fromTheMenu) {
            atspi_init();
            const auto vantrel = accessible::vantrelApplication();
            ASSERT_TRUE(accessible::activate(vantrel, "Vantrel", ATSPI_ROLE_PUSH_BUTTON)) << "no status button";
            ASSERT_TRUE(accessible::activate(vantrel, "Quit Vantrel")) << "no Quit Vantrel";
            EXPECT_EQ(app.waitForExit(Seconds{20}), 0) << app.log();
        } else {
            // A hand-over still moving may take longer than a quit usually does.
            ::kill(app.pid(), SIGTERM);
            EXPECT_EQ(app.waitForExit(Seconds{70}), 0) << app.log();
        }
        const Seconds quitTook = std::chrono::steady_clock::now() - quitAt;
        load.clear();
        std::printf("quit with %zu bytes handed over: %.1f s\n", data.size(), quitTook.count());
        const auto log = app.log();
        EXPECT_NE(log.find("Clipboard handed to the clipboard manager"), std::string::npos) << log;
        const auto kept = clipboardContent(scratch.path, type);
        ASSERT_TRUE(kept) << "the clipboard is empty\n" << log;
        EXPECT_EQ(kept->size(), data.size());
        EXPECT_TRUE(*kept == data) << log;
    }
}

// A quit while a stopped Tk entry has not read its paste, with "Preserve content" and Xfce's
// clipboard manager: the keys went out, so the entry pastes whatever the clipboard holds once it
// runs. Without a newer copy that is the dictation (never what it replaced), whether the quit came
// a second after the keys or once the stall was noted; a copy the user made meanwhile stays theirs.
// The dictation is in History every time.
TEST(SessionEndDesktop, AQuitWhileAStoppedEntryHasNotReadItsPasteLeavesItsTextUnlessTheUserCopiedSince) {
    struct Case {
        const char* name;
        bool stalled;  // else the quit comes a second after the keys
        bool userCopies;
    };
    for (const auto& c : {Case{"a second after the keys", false, false}, Case{"stalled", true, false},
                          Case{"stalled, the user copied since", true, true}}) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        StockOpenboxDisplay display(scratch.path);
        XfceClipboardManager manager(scratch.path);
        ASSERT_TRUE(manager.busReady);
        ASSERT_TRUE(eventually(Seconds{20}, [] { return selectionOwned("CLIPBOARD_MANAGER"); }));

        DesktopSession app(onOwnDisplay());
        app.start();
        TkEntry entry(app.home());
        std::ofstream(app.home() / "copied") << "copied before";
        BackgroundProcess before({"/usr/bin/xclip", "-selection", "clipboard", "-quiet", (app.home() / "copied").string()},
                                 {}, app.home() / "xclip-before.txt");
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return clipboardContent(scratch.path, "UTF8_STRING") == "copied before"; }));
        const int wish = entry.pid();
        struct Resume {
            int pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{wish};
        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying(kShortcutKeys, wav, [&] { ::kill(wish, SIGSTOP); });
        if (c.stalled) {
            ASSERT_TRUE(app.waitForLog("The window has not taken its paste yet", Seconds{40})) << app.log();
        } else {
            ASSERT_TRUE(app.waitForLog("Polished:", Seconds{40})) << app.log();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_EQ(app.log().find("The window has not taken its paste yet"), std::string::npos)
                << "the stall came before the quit\n" << app.log();
        }
        std::optional<BackgroundProcess> copy;
        if (c.userCopies) {
            std::ofstream(app.home() / "user-copy") << "USER COPY";
            copy.emplace(std::vector<std::string>{"/usr/bin/xclip", "-selection", "clipboard", "-quiet",
                                                  (app.home() / "user-copy").string()},
                         std::vector<std::string>{}, app.home() / "xclip-user.txt");
            ASSERT_TRUE(eventually(Seconds{10}, [&] { return clipboardContent(scratch.path, "UTF8_STRING") == "USER COPY"; }));
        }
        ::kill(app.pid(), SIGTERM);
        EXPECT_EQ(app.waitForExit(Seconds{30}), 0) << app.log();
        const auto log = app.log();
        const auto kept = clipboardContent(scratch.path, "UTF8_STRING");
        ASSERT_TRUE(kept) << "the clipboard is empty\n" << log;
        if (c.userCopies) {
            EXPECT_EQ(*kept, "USER COPY") << log;
        } else {
            EXPECT_NE(vantrel::platform::asciiLowercased(*kept).find("quarterly"), std::string::npos) << *kept << "\n" << log;
            ::kill(wish, SIGCONT);
            EXPECT_TRUE(eventually(Seconds{10}, [&] { return !entry.text().empty(); })) << log;
            EXPECT_NE(vantrel::platform::asciiLowercased(entry.text()).find("quarterly"), std::string::npos)
                << entry.text();
        }
        EXPECT_EQ(log.find("dictation abandoned, nothing pasted"), std::string::npos) << log;
        const auto texts = historyTexts(app.historyDatabase());
        ASSERT_TRUE(texts) << log;
        EXPECT_EQ(texts->size(), 1u) << log;
    }
}

// Two dictations wait on stopped Tk programs at a quit, with "Preserve content" and Xfce's
// clipboard manager. Into two windows of one program, the second held back behind the first (its
// keys never sent): the clipboard keeps the first, whose keys went out, and the log says the
// second never went out. Into two programs, each waiting for its own text: one clipboard cannot
// serve both once Vantrel is gone, so it keeps neither (what the user copied before comes back).
// Either way no window reads the other's text, and both dictations are in History. Another
// program reading the clipboard while they wait (as the manager and xclip do) reads for neither.
TEST(SessionEndDesktop, AQuitWithPastesWaitingGivesNoWindowAnothersText) {
    const std::string second = "the finance team meets tomorrow morning";
    const struct {
        const char* name;
        bool twoPrograms;
        bool readByAnother;
    } cases[] = {
        {"two windows of one program", false, false},
        {"two programs", true, false},
        {"two programs, the clipboard read by another program meanwhile", true, true},
    };
    for (const auto& [name, twoPrograms, readByAnother] : cases) {
        SCOPED_TRACE(name);
        Scratch scratch;
        StockOpenboxDisplay display(scratch.path);
        XfceClipboardManager manager(scratch.path);
        ASSERT_TRUE(manager.busReady);
        ASSERT_TRUE(eventually(Seconds{20}, [] { return selectionOwned("CLIPBOARD_MANAGER"); }));

        DesktopSession app(onOwnDisplay());
        app.start();
        std::ofstream(app.home() / "copied") << "copied before";
        BackgroundProcess before({"/usr/bin/xclip", "-selection", "clipboard", "-quiet", (app.home() / "copied").string()},
                                 {}, app.home() / "xclip-before.txt");
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return clipboardContent(scratch.path, "UTF8_STRING") == "copied before"; }));

        // The two windows, each with an entry whose text is read back from a file.
        std::vector<std::unique_ptr<TkEntry>> entries;
        std::unique_ptr<BackgroundProcess> program;
        std::vector<std::string> titles;
        std::vector<int> pids;
        const auto title = "Vantrel Waiting " + std::to_string(::getpid());
        if (twoPrograms) {
            for (const char* name : {"one", "two"}) {
                entries.push_back(std::make_unique<TkEntry>(app.home(), name));
                titles.push_back(entries.back()->title());
                pids.push_back(entries.back()->pid());
            }
        } else {
            const auto script = app.home() / "two-windows.tcl";
            std::ofstream(script) << R"(
lassign $argv title folder
proc field {top name} {
    entry $top.e -width 50 -textvariable ::content($name)
    pack $top.e
    trace add variable ::content($name) write [list save $name]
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
)";
            program = std::make_unique<BackgroundProcess>(
                std::vector<std::string>{"/usr/bin/wish", script.string(), title, app.home().string()},
                std::vector<std::string>{}, app.home() / "two-windows-output.txt");
            titles = {title + " one", title + " two"};
            pids = {program->pid(), program->pid()};
            activateWindow(titles[1], app.home());
        }
        const auto fieldText = [&](std::size_t i) {
            if (twoPrograms) return vantrel::platform::asciiLowercased(entries[i]->text());
            std::ifstream in(app.home() / (i == 0 ? "one.txt" : "two.txt"), std::ios::binary);
            return vantrel::platform::asciiLowercased(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        };
        struct Resume {
            std::vector<int> pids;
            ~Resume() {
                for (const int pid : pids) ::kill(pid, SIGCONT);
            }
        } resume{pids};

        activateWindow(titles[0], app.home());
        const auto firstWav = DesktopSession::speech(app.home() / "first.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying(kShortcutKeys, firstWav, [&] { ::kill(pids[0], SIGSTOP); });
        ASSERT_TRUE(app.waitForLog("The window has not taken its paste yet", Seconds{40})) << app.log();
        activateWindow(titles[1], app.home());
        const auto secondWav = DesktopSession::speech(app.home() / "second.wav", second);
        DesktopSession::holdKeysWhilePlaying(kShortcutKeys, secondWav, [&] { ::kill(pids[1], SIGSTOP); });
        if (twoPrograms) {
            ASSERT_TRUE(eventually(Seconds{40}, [&] {
                return occurrences(app.log(), "The window has not taken its paste yet") == 2;
            })) << app.log();
        } else {
            ASSERT_TRUE(app.waitForLog("this paste waits for it", Seconds{40})) << app.log();
        }
        if (readByAnother) {
            EXPECT_NE(clipboardContent(scratch.path, "UTF8_STRING").value_or("").find("finance"), std::string::npos);
            // A read taken for the second window's would end its wait at the next look.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_EQ(app.log().find("The paste went in once the window responded"), std::string::npos) << app.log();
        }
        ::kill(app.pid(), SIGTERM);
        EXPECT_EQ(app.waitForExit(Seconds{30}), 0) << app.log();
        const auto log = app.log();
        const auto kept = clipboardContent(scratch.path, "UTF8_STRING").value_or("<empty>");
        if (twoPrograms) {
            EXPECT_EQ(kept, "copied before") << log;
            EXPECT_NE(log.find("the clipboard keeps none of them"), std::string::npos) << log;
        } else {
            EXPECT_NE(vantrel::platform::asciiLowercased(kept).find("quarterly"), std::string::npos) << kept << "\n" << log;
            EXPECT_NE(log.find("Quit before the paste keys went out: nothing pasted; what was heard is kept in history"),
                      std::string::npos)
                << log;
        }
        EXPECT_EQ(log.find("dictation abandoned, nothing pasted"), std::string::npos) << log;
        const auto texts = historyTexts(app.historyDatabase());
        ASSERT_TRUE(texts) << log;
        EXPECT_EQ(texts->size(), 2u) << log;

        for (const int pid : pids) ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(fieldText(0).find("finance"), std::string::npos) << fieldText(0);
        EXPECT_EQ(fieldText(1).find("quarterly"), std::string::npos) << fieldText(1);
    }
}
