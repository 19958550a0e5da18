// build/vantrel as a user runs it, at the end of the user's session: the X server going away under
// it (a logout, a crashed session). Each on a display of the test's own, with openbox as shipped
// (which holds Alt+Space: the dictation shortcut is another one here).
#include "DesktopSession.h"

#include "support/TestMicrophone.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>

using namespace vantrel::desktop;

namespace {

constexpr const char* kSentence = "please send the quarterly report today";

DesktopSession::Options onOwnDisplay() {
    DesktopSession::Options options;
    options.settings["transcribeShortcut"] = "control+option+d";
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

int occurrences(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

}  // namespace

// The X server goes away: idle, while the shortcut is held and the user speaks, and just after the
// release, the text final but not yet pasted. Vantrel ends within moments each time: an exit (no
// crash signal), one line in its log that says why, the history as it was and readable, and the
// words of the released dictation kept in it. Three runs of each, the server killed (a crash) or ended (a
// logout) in turn: the crash this guards against came in most runs, not all.
TEST(SessionEndDesktop, TheXServerGoingAwayEndsVantrelInOrder) {
    enum class Moment { idle, recording, released };
    for (const Moment moment : {Moment::idle, Moment::recording, Moment::released}) {
        for (int run = 1; run <= 3; ++run) {
            const char* name = moment == Moment::idle ? "idle" : moment == Moment::recording ? "recording" : "released";
            SCOPED_TRACE(std::string(name) + ", run " + std::to_string(run));
            Scratch scratch;
            StockOpenboxDisplay display(scratch.path);
            DesktopSession app(onOwnDisplay());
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

            const auto ended = std::chrono::steady_clock::now();
            display.endServer(run == 2 ? SIGTERM : SIGKILL);
            const auto status = app.waitForExit(Seconds{20});
            const Seconds took = std::chrono::steady_clock::now() - ended;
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
            if (moment == Moment::idle) {
                EXPECT_EQ(texts->size(), 1u);
            }
            if (moment == Moment::released) {
                // The whole sentence as recognised, not the first words heard while it was spoken.
                ASSERT_EQ(texts->size(), 2u) << log;
                EXPECT_GE(std::count(texts->back().begin(), texts->back().end(), ' '), 3) << texts->back();
            }
        }
    }
}
