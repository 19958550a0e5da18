// build/vantrel as a user runs it while another program (the sqlite3 shell) holds the history file
// locked: the dictation is pasted, waits beside the archive, and reaches it once the lock ends,
// across a quit as well.
#include "DesktopSession.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace vantrel::desktop;

namespace {

// The archive's entries as the History page shows them, oldest first, read as another program
// reads them.
std::vector<std::string> storedTexts(const fs::path& database) {
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COALESCE(processed_text, original_text) FROM history_entries ORDER BY id",
                               -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return texts;
}

// Whether a writer can get at the archive now.
bool writable(const fs::path& database) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// `sqlite3 history.sqlite` with "BEGIN EXCLUSIVE;" typed into it, holding the lock until release()
// types "COMMIT;" and ends its input, which ends the shell.
class SqliteShellLock {
public:
    SqliteShellLock(const fs::path& database, const fs::path& folder) : fifo_(folder / "sqlite3-input") {
        fs::remove(fifo_);
        if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        shell_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "exec sqlite3 \"$0\" < \"$1\"", database.string(),
                                     fifo_.string()},
            std::vector<std::string>{}, folder / "sqlite3-output.txt");
        // The shell opens its end once it runs; until then a writer finds no reader.
        eventually(Seconds{10},
                   [&] { return (input_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
        if (input_ < 0) throw std::runtime_error("the sqlite3 shell did not start");
        type("BEGIN EXCLUSIVE;\n");
        if (!eventually(Seconds{10}, [&] { return !writable(database); }))
            throw std::runtime_error("the sqlite3 shell did not take the lock");
        locked_ = std::chrono::steady_clock::now();
    }
    ~SqliteShellLock() { release(); }

    void release() {
        if (input_ < 0) return;
        type("COMMIT;\n");
        std::printf("history file locked for %.1f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - locked_).count());
        ::close(input_);
        input_ = -1;
        if (shell_->stop(0, Seconds{10}) != 0) ADD_FAILURE() << "the sqlite3 shell did not end by itself";
    }

private:
    void type(const std::string& text) {
        if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot type into the sqlite3 shell");
    }

    fs::path fifo_;
    std::unique_ptr<BackgroundProcess> shell_;
    int input_ = -1;
    std::chrono::steady_clock::time_point locked_;
};

}  // namespace

// First the lock outlasts the process that tried: a dictation is pasted while sqlite3 holds the
// file, Vantrel quits with the lock still held, and the next launch writes the entry. Then a
// dictation whose lock ends while Vantrel runs: written within a try of the end.
TEST(HistoryLockDesktop, ADictationDuringAHistoryLockIsKeptAcrossAQuitAndWrittenOnce) {
    DesktopSession app;
    app.start();
    const fs::path pending = app.historyDatabase().string() + "-pending.json";
    std::string first;
    {
        TargetField field(app.home());
        const auto wav = DesktopSession::speech(app.home() / "report.wav", "send the report today");
        SqliteShellLock lock(app.historyDatabase(), app.home());
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        first = field.waitForText(Seconds{20});
        ASSERT_FALSE(first.empty()) << app.log();
        ASSERT_TRUE(eventually(Seconds{20}, [&] { return fs::exists(pending); })) << app.log();
        struct stat st {};
        ASSERT_EQ(::lstat(pending.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(app.quit(), 0);
        lock.release();
    }
    EXPECT_TRUE(storedTexts(app.historyDatabase()).empty()) << "written by nobody while no Vantrel ran";

    app.start();
    ASSERT_TRUE(eventually(Seconds{20}, [&] { return !storedTexts(app.historyDatabase()).empty(); })) << app.log();
    EXPECT_EQ(storedTexts(app.historyDatabase()), std::vector<std::string>{first});
    EXPECT_FALSE(fs::exists(pending));

    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "lunch.wav", "lunch is at noon");
    {
        SqliteShellLock lock(app.historyDatabase(), app.home());
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ASSERT_FALSE(field.waitForText(Seconds{20}).empty()) << app.log();
        ASSERT_TRUE(eventually(Seconds{20}, [&] { return fs::exists(pending); })) << app.log();
        EXPECT_EQ(storedTexts(app.historyDatabase()).size(), 1u);
    }
    ASSERT_TRUE(eventually(Seconds{5}, [&] { return storedTexts(app.historyDatabase()).size() == 2; })) << app.log();
    EXPECT_EQ(storedTexts(app.historyDatabase()), (std::vector<std::string>{first, field.text()}));
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(app.quit(), 0);
    EXPECT_EQ(storedTexts(app.historyDatabase()).size(), 2u) << "each entry once";
}
