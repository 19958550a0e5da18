// vantrel-cli given paths that hold something other than what it writes: each command refuses with
// a message and a failing status, and leaves the path, its mode and its folder exactly as they were.
#include "CliProcess.h"
#include "support/OddPath.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantrel::testing::CliRun;
using vantrel::testing::writeSilence;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What a folder holds, to the byte and the mode: names, kinds, modes, link targets and contents
// (by their hash).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev);
        if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(st.st_mode)) what += " " + std::to_string(std::hash<std::string>{}(readFile(entry.path())));
        entries[fs::relative(entry.path(), folder).string()] = what;
    }
    return entries;
}

bool sql(const fs::path& file, const char* statements) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool done = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, statements, nullptr, nullptr, &error) == SQLITE_OK;
    EXPECT_TRUE(done) << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    return done;
}

class OddPaths : public ::testing::Test {
protected:
    fs::path root = [] {
        char pattern[] = "/tmp/vantrel-cli-paths-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    fs::path scratch = root / "scratch";  // the only folder the commands are pointed at
    fs::path sound = root / "silence.wav";
    fs::path settings = root / "settings.json";  // a settings document to import

    void SetUp() override {
        fs::create_directories(scratch);
        for (const char* folder : {"data", "config", "cache", "tmp"}) fs::create_directories(root / folder);
        writeSilence(sound);
        std::ofstream(settings) << "{}";
    }
    ~OddPaths() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Runs vantrel-cli with its folders in the test's own place; `prefix` runs before it in the
    // same shell (limits).
    CliRun cli(const std::vector<std::string>& args, const std::string& prefix = "") const {
        return vantrel::testing::runCli(root, scratch, args, prefix);
    }

    // The commands that write or read a path they are given, pointed at `path`.
    std::vector<std::vector<std::string>> commandsOn(const std::string& path) const {
        return {
            {"history", "list", "--db", path},
            {"history", "add", "--original", "a dictation", "--db", path},
            {"dictate", sound.string(), "--history", path},
            {"model", "make-tiny", path},
            {"settings", "import", settings.string(), "--defaults-file", path},
        };
    }
};

TEST_F(OddPaths, EveryCommandRefusesWhatIsNotItsOwnAndLeavesItAsItWas) {
    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> make;
        bool forModels;  // a regular file is one a model may replace
    };
    std::vector<Case> cases = {
        {"text file", [](const fs::path& p) { return bool(std::ofstream(p) << "my notes\n"); }, false},
        {"another program's database",
         [](const fs::path& p) {
             return sql(p, "CREATE TABLE bookmarks (url TEXT); INSERT INTO bookmarks VALUES ('x')");
         },
         false},
        {"another program's database in write-ahead mode",
         [](const fs::path& p) {
             return sql(p, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
         },
         false},
        {"Vantrel's history beside another program's table",
         [this](const fs::path& p) {
             return cli({"history", "add", "--original", "kept", "--db", p.string()}).status == 0 &&
                    sql(p, "CREATE TABLE bookmarks (url TEXT)");
         },
         false},
        {"link to a text file",
         [](const fs::path& p) {
             std::ofstream(p.parent_path() / "target.txt") << "linked notes\n";
             fs::create_symlink("target.txt", p);
             return true;
         },
         false},
    };
    for (const auto& odd : vantrel::testing::oddPaths())
        cases.push_back({odd.name, [odd](const fs::path& p) { return odd.make(p); }, true});

    for (const auto& c : cases) {
        const fs::path odd = scratch / "the-path";
        for (const auto& command : commandsOn(odd.string())) {
            if (command[0] == "model" && !c.forModels) continue;
            SCOPED_TRACE(c.name + ": " + command[0] + " " + command[1]);
            fs::remove_all(scratch);
            fs::create_directories(scratch);
            if (!c.make(odd)) continue;  // no device without root
            const auto before = snapshot(scratch);
            const auto run = cli(command);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(odd.string()), std::string::npos) << "the message names the path: " << run.output;
            EXPECT_EQ(snapshot(scratch), before) << run.output;
        }
    }
}

// A settings listing shows a damaged file as a launch would load it, but what is no file at all it
// refuses unread: it never waits on a FIFO nor reads the zero device without end.
TEST_F(OddPaths, ASettingsListingRefusesWhatIsNoFile) {
    for (const auto& odd : vantrel::testing::oddPaths()) {
        SCOPED_TRACE(odd.name);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const fs::path path = scratch / "defaults.json";
        if (!odd.make(path)) continue;  // no device without root
        const auto before = snapshot(scratch);
        const auto run = cli({"settings", "show", "--defaults-file", path.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("cannot show '" + path.string()), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(scratch), before) << run.output;
    }
}

// A sound file to transcribe, stream or dictate that is no file is refused unread: a FIFO is never
// waited on (a hang fails at the runner's timeout), the zero device never read, and what was there
// stays as it was. A link to a sound file is played as the file.
TEST_F(OddPaths, ASoundFileThatIsNoFileIsRefusedUnread) {
    const std::vector<std::string> commands = {"transcribe", "stream", "dictate"};
    for (const auto& odd : vantrel::testing::oddPaths()) {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const fs::path path = scratch / "speech.wav";
        if (!odd.make(path)) continue;  // no device without root
        const auto before = snapshot(scratch);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(odd.name) + ": " + command);
            const auto run = cli({command, path.string()});
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("vantrel-cli " + command + ": cannot read '" + path.string() + "': it is a"),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(snapshot(scratch), before) << run.output;
        }
    }
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::create_symlink(sound, scratch / "speech.wav");
    // What each says once it has played the file (silence: a dictation of it pastes nothing).
    const std::map<std::string, std::string> played = {
        {"transcribe", "of audio transcribed"}, {"stream", "final result"}, {"dictate", "[LATENCY]"}};
    for (const auto& command : commands) {
        SCOPED_TRACE("a link to a sound file: " + command);
        const auto run = cli({command, (scratch / "speech.wav").string()});
        EXPECT_NE(run.output.find(played.at(command)), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("cannot read"), std::string::npos) << run.output;
    }
}

TEST_F(OddPaths, AMissingFolderIsNotMadeAndAListingMakesNothing) {
    for (const auto& command : commandsOn("missing/folder/history.sqlite")) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const auto run = cli(command);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_FALSE(fs::exists(scratch / "missing"));
    }
    const auto run = cli({"history", "list", "--db", "new.sqlite"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no history database"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(scratch));
}

// Vantrel's own archive at a path the user names is used as before; a listing of it, kept in
// write-ahead mode, reads it without leaving a log or an index file beside it.
TEST_F(OddPaths, AnArchiveOfVantrelsIsUsedAndOnlyReadByAListing) {
    ASSERT_EQ(cli({"history", "add", "--original", "first", "--db", "history.sqlite"}).status, 0);
    ASSERT_EQ(cli({"history", "add", "--original", "second", "--db", "history.sqlite"}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat((scratch / "history.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto before = snapshot(scratch);
    const auto listed = cli({"history", "list", "--db", "history.sqlite"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("\"second\""), std::string::npos) << listed.output;
    EXPECT_EQ(snapshot(scratch), before);
}

// Another program holds the archive locked (the sqlite3 shell in a transaction): an added entry
// waits beside it, said as "pending", and reaches the archive before the next one, once each.
TEST_F(OddPaths, AnEntryALockKeepsOutIsAddedAtTheNextSave) {
    ASSERT_EQ(cli({"history", "add", "--original", "first", "--db", "history.sqlite"}).status, 0);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((scratch / "history.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto kept = cli({"history", "add", "--original", "second", "--db", "history.sqlite"});
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(kept.status, 0) << kept.output;
    EXPECT_NE(kept.output.find("\"pending\":true"), std::string::npos) << kept.output;

    ASSERT_EQ(cli({"history", "add", "--original", "third", "--db", "history.sqlite"}).status, 0);
    const auto listed = cli({"history", "list", "--db", "history.sqlite"});
    const auto third = listed.output.find("\"third\""), second = listed.output.find("\"second\"");
    EXPECT_TRUE(third != std::string::npos && second != std::string::npos && third < second) << listed.output;
    EXPECT_EQ(second, listed.output.rfind("\"second\"")) << "once:\n" << listed.output;
    EXPECT_FALSE(fs::exists(scratch / "history.sqlite-pending.json"));
}

// A disk that fills up while a model is written (a file size limit stands in for it): the command
// fails and leaves no partial file; a regular file in the model's place is replaced as before.
TEST_F(OddPaths, AModelIsWrittenWholeOrNotAtAll) {
    const auto full = cli({"model", "make-tiny", "tiny.gguf"}, "trap '' XFSZ; ulimit -f 16;");
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_TRUE(fs::is_empty(scratch)) << full.output;

    std::ofstream(scratch / "tiny.gguf") << "an older model";
    const auto made = cli({"model", "make-tiny", "tiny.gguf"});
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_GT(fs::file_size(scratch / "tiny.gguf"), 100000u);
    EXPECT_EQ(snapshot(scratch).size(), 1u);
}

}  // namespace
