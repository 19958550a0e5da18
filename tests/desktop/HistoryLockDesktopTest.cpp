// build/vantrel as a user runs it while the history file cannot be written for a while: another
// program (the sqlite3 shell) holds it locked, or its disk is full. The dictation is pasted, waits,
// and reaches the archive once the file can be written, across a quit as well; so does one of
// vantrel-cli dictate.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "support/TestFileSystems.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace vantrel::desktop;
using namespace vantrel::desktop::accessible;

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
        // The shell gives up on a busy file at once by default, and the probe below holds the
        // write lock for a moment each time it looks: on a loaded machine the two meet, and the
        // shell, refused, would never lock the file.
        type(".timeout 10000\nBEGIN EXCLUSIVE;\n");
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

// The disk that holds the history fills up (a small tmpfs under the data folder, filled; or a file
// size limit on the application where nothing can be mounted). Two dictations are pasted, a notice
// says they wait, and both are in History once, in order, a moment after room is made, without a
// restart. Then one made while the disk is full again reaches History across a quit made right
// after room is made; and one whose quit comes while the disk is still full is lost, as the
// notice said it would be.
// What a dictation may take on a loaded machine: the recognizer's second pass over the recording
// alone took 9 s on two busy cores.
constexpr Seconds kDictationBound{60};

TEST(HistoryLockDesktop, DictationsOnAFullDiskWaitAndReachHistoryOnceThereIsRoom) {
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
    atspi_init();
    DesktopSession app;
    fs::create_directories(app.dataFolder());
    vantrel::testing::FullDisk disk(app.dataFolder());
    std::printf("the disk is full by %s\n", disk.way().c_str());
    // The log stays on a disk with room, so that it says what happened while the other was full.
    std::optional<vantrel::testing::BindMount> logs;
    if (disk.mounted()) {
        fs::create_directories(app.home() / "logs");
        fs::create_directories(app.dataFolder() / "logs");
        logs.emplace(app.home() / "logs", app.dataFolder() / "logs");
    }
    app.start();
    TargetField field(app.home());
    const auto report = DesktopSession::speech(app.home() / "report.wav", "send the report today");
    const auto lunch = DesktopSession::speech(app.home() / "lunch.wav", "lunch is at noon");
    // A dictation while the disk is full. A file size limit fills every disk of the application's,
    // its recording's too: it takes hold once the recording has stopped, which the log can still
    // say then. Retries may write what waited meanwhile.
    auto logged = [&](std::string_view text) {
        const auto log = app.log();
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    auto dictateWhileFull = [&](const fs::path& wav) {
        if (disk.mounted()) return DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        disk.makeRoom(app.pid());
        const auto stops = logged("Recording stopped");
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        eventually(Seconds{10}, [&] { return logged("Recording stopped") > stops; });
        disk.fill(app.pid());
    };
    // Its history hand-off is over (the latency line follows it); only a log on a disk with room
    // says so, else a moment is given to it. Counted from the lines before the dictation: a quit
    // right after a paste can come before the line is written.
    auto handedOff = [&](std::size_t linesBefore) {
        if (!disk.mounted()) return std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_TRUE(eventually(kDictationBound, [&] { return logged("[LATENCY]") > linesBefore; })) << app.log();
    };

    disk.fill(app.pid());
    dictateWhileFull(report);
    std::vector<std::string> pasted{field.waitForText(kDictationBound)};
    ASSERT_FALSE(pasted[0].empty()) << app.log();
    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << app.log();
    ASSERT_TRUE(waitFor([&] { return showsText(vantrel, "History is waiting for disk space"); }, Seconds{20}))
        << dump(vantrel) << app.log();
    const auto notice = shownTextWith(vantrel, "The disk that holds Vantrel's history is full");
    EXPECT_NE(notice.find("adds them to your history as soon as there is space again"), std::string::npos) << notice;
    saveScreenshot("history-waits-for-disk-space");
    ASSERT_TRUE(activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON)) << dump(vantrel);

    // Back to the field the notice took the focus from; the second waits behind the first, untold.
    field.focus();
    const auto linesBeforeLunch = logged("[LATENCY]");
    dictateWhileFull(lunch);
    ASSERT_TRUE(eventually(kDictationBound, [&] { return field.text().size() > pasted[0].size(); })) << app.log();
    pasted.push_back(field.waitForText(Seconds{5}).substr(pasted[0].size()));
    handedOff(linesBeforeLunch);
    EXPECT_FALSE(showsText(vantrel, "History cannot be saved")) << dump(vantrel);
    if (disk.mounted()) EXPECT_TRUE(storedTexts(app.historyDatabase()).empty());

    disk.makeRoom(app.pid());
    ASSERT_TRUE(eventually(Seconds{30}, [&] { return storedTexts(app.historyDatabase()).size() == 2; })) << app.log();
    const auto texts = storedTexts(app.historyDatabase());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(pasted[0].find(texts[0]), 0u) << pasted[0] << " / " << texts[0];
    EXPECT_NE(pasted[1].find(texts[1]), std::string::npos) << pasted[1] << " / " << texts[1];
    if (disk.mounted())
        EXPECT_TRUE(app.waitForLog("History entries saved once the history file was free: 2", Seconds{5})) << app.log();

    // Room made just before a quit: the entry waiting in memory is written on the way out.
    disk.fill(app.pid());
    dictateWhileFull(report);
    ASSERT_TRUE(eventually(kDictationBound, [&] { return field.text().size() > pasted[0].size() + pasted[1].size(); }))
        << app.log();
    disk.makeRoom(app.pid());
    EXPECT_EQ(app.quit(), 0);
    EXPECT_EQ(storedTexts(app.historyDatabase()).size(), 3u) << app.log();

    // A quit while the disk is still full: nothing beside the archive can take the entry.
    app.start();
    disk.fill(app.pid());
    field.focus();  // the main window of the launch came up in front of it
    const auto typed = field.text().size();
    const auto linesBeforeLast = logged("[LATENCY]");
    dictateWhileFull(lunch);
    ASSERT_TRUE(eventually(kDictationBound, [&] { return field.text().size() > typed; })) << app.log();
    handedOff(linesBeforeLast);
    EXPECT_EQ(app.quit(), 0);
    disk.makeRoom(app.pid());
    EXPECT_EQ(storedTexts(app.historyDatabase()).size(), 3u);
    EXPECT_FALSE(fs::exists(app.historyDatabase().string() + "-pending.json"));
    if (disk.mounted())  // a file size limit keeps the log from being written too
        EXPECT_TRUE(
            app.waitForLog("History entries lost at quit, neither the history file nor the list beside it "
                           "could take them: 1",
                           Seconds{1}))
            << app.log();
}

// `vantrel-cli dictate --history` on an archive the sqlite3 shell holds locked: the text is printed,
// the command succeeds and says where the entry waits, and the archive's next save writes it
// before its own entry, once.
TEST(HistoryLockDesktop, ADictationFromTheCommandLineWaitsForALockedArchive) {
    DesktopSession app;  // a private home for the command line; the application does not run
    const auto cli = (DesktopSession::binaryDir() / "vantrel-cli").string();
    const fs::path database = app.home() / "history.sqlite";
    const auto wav = DesktopSession::speech(app.home() / "report.wav", "send the report today");
    auto runCli = [&](const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> argv{cli};
        argv.insert(argv.end(), args.begin(), args.end());
        BackgroundProcess process(argv, app.environment(), app.home() / name);
        return process.stop(0, Seconds{60});
    };
    auto contents = [&](const std::string& name) { return shellOutput("cat '" + (app.home() / name).string() + "'"); };
    ASSERT_EQ(runCli({"history", "add", "--original", "first", "--db", database.string()}, "first.txt"), 0);
    {
        SqliteShellLock lock(database, app.home());
        EXPECT_EQ(runCli({"dictate", wav.string(), "--history", database.string()}, "dictate.txt"), 0)
            << contents("dictate.txt.err");
        EXPECT_FALSE(contents("dictate.txt").empty());
        EXPECT_NE(contents("dictate.txt.err").find("the entry is kept in " + database.string() + "-pending.json"),
                  std::string::npos)
            << contents("dictate.txt.err");
        EXPECT_TRUE(fs::exists(database.string() + "-pending.json"));
    }
    ASSERT_EQ(runCli({"history", "add", "--original", "last", "--db", database.string()}, "last.txt"), 0);
    const auto texts = storedTexts(database);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "first");
    EXPECT_NE(contents("dictate.txt").find(texts[1]), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "last");
    EXPECT_FALSE(fs::exists(database.string() + "-pending.json"));
}
