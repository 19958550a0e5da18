// vantrel-cli history, run as a separate process the way a script would.
#include "platform/memory/MemoryServices.h"
#include "support/ReadOnlyPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// The exit code stays -1 when the command could not be started or did not end by exiting, so it
// never passes for a real exit code. Each line of standard output is parsed as one JSON value.
struct CliRun {
    int exitCode = -1;
    std::vector<nlohmann::json> lines;
};

class HistoryCommand : public ::testing::Test {
protected:
    vantrel::platform::memory::TempPaths temp;
    fs::path db = temp.root() / "cli" / "history.sqlite";

    // The environment set here is inherited by the processes that cli() starts, so it must be in
    // place before the first call.
    void SetUp() override {
        // Logs and the default archive land in the temporary folder, not in the user's.
        ::setenv("XDG_DATA_HOME", (temp.root() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp.root() / "config").c_str(), 1);
        // A path on the command line names a file, never folders to make.
        fs::create_directories(db.parent_path());
    }

    // Inside single quotes a POSIX shell takes every character as it is, except the quote itself.
    // That one closes the string, adds an escaped quote and opens it again, so it's becomes
    // 'it'\''s'. Without this, texts with spaces, quotes or other shell characters would not reach
    // the command whole.
    static std::string quoted(const std::string& arg) {
        std::string out = "'";
        for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    // Standard error goes to `errors` when one is named.
    CliRun cli(const std::vector<std::string>& args, const fs::path& errors = "/dev/null") {
        // Without VANTREL_BINARY_DIR the command is looked for in the current directory.
        const char* binaryDir = std::getenv("VANTREL_BINARY_DIR");
        std::string command = quoted(std::string(binaryDir ? binaryDir : ".") + "/vantrel-cli") + " history";
        for (const auto& a : args) command += " " + quoted(a);
        // Keeps messages out of the pipe, where anything that is not JSON would make the parse
        // throw.
        command += " 2>" + quoted(errors.string());
        CliRun result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return result;
        // getline allocates this buffer, grows it as needed and reuses it for the next line, so a
        // single free after the loop is enough.
        char* line = nullptr;
        size_t capacity = 0;
        while (::getline(&line, &capacity, pipe) > 0) result.lines.push_back(nlohmann::json::parse(line));
        std::free(line);
        // Waits for the command and returns its wait status, which has to be unpacked before it
        // can be compared with an exit code. A command the shell cannot find shows up as 127.
        const int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

TEST_F(HistoryCommand, AddsAndListsEntriesAsJsonLines) {
    auto added = cli({"add", "--original", "call the dentist", "--processed", "Call the dentist.", "--provider",
                      "local_llm", "--db", db.string()});
    ASSERT_EQ(added.exitCode, 0);
    ASSERT_THAT(added.lines, ElementsAre(nlohmann::json{{"id", 1}}));
    ASSERT_EQ(
        cli({"add", "--original", "50% off, it's_true", "--model", "streaming_final", "--db", db.string()}).exitCode,
        0);

    const auto all = cli({"list", "--db", db.string()});
    ASSERT_EQ(all.exitCode, 0);
    ASSERT_EQ(all.lines.size(), 2u);
    // The list runs from the newest entry to the oldest, so the second add comes first.
    EXPECT_EQ(all.lines[0]["originalText"], "50% off, it's_true");
    // The second add gave no processed text, and that is listed as null, not as an empty string.
    EXPECT_EQ(all.lines[0]["processedText"], nullptr);
    EXPECT_EQ(all.lines[0]["model"], "streaming_final");
    EXPECT_EQ(all.lines[1]["processedText"], "Call the dentist.");
    EXPECT_EQ(all.lines[1]["polishProvider"], "local_llm");
    EXPECT_EQ(all.lines[1]["isSaved"], true);
    EXPECT_EQ(all.lines[1]["timestamp"].get<std::string>().size(), 24u);  // yyyy-MM-ddTHH:mm:ss.SSSZ

    struct Case {
        std::vector<std::string> args;
        std::vector<std::int64_t> ids;
    };
    // Ids are expected in listed order. Search ignores case and also looks at the model, which is
    // how "streaming" finds entry 2. The characters % and _ stand for themselves: as SQL
    // wildcards, % would match both entries and off_ would match the "off," in entry 2. A limit of
    // 0 lists nothing and does not mean unlimited.
    const Case cases[] = {
        {{"--search", "DENTIST"}, {1}},
        {{"--search", "%"}, {2}},
        {{"--search", "off_"}, {}},
        {{"--search", "streaming"}, {2}},
        {{"--provider", "local_llm"}, {1}},
        {{"--range", "today"}, {2, 1}},
        {{"--range", "month", "--limit", "1"}, {2}},
        {{"--limit", "0"}, {}},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.begin(), "list");
        args.insert(args.end(), {"--db", db.string()});
        const auto result = cli(args);
        EXPECT_EQ(result.exitCode, 0) << c.args[0];
        std::vector<std::int64_t> ids;
        for (const auto& l : result.lines) ids.push_back(l["id"].get<std::int64_t>());
        EXPECT_EQ(ids, c.ids) << c.args[0] << " " << c.args[1];
    }
}

// Scripts adding at once, as a loop started in the background would: each add takes its turn at
// the file or leaves its entry pending beside it, never fails for another's lock, and every entry
// is in the archive once the next add has taken the pending ones in. On an archive that exists,
// and on one the first of them makes while the others look at it (its log mode and its tables
// are set up meanwhile).
TEST_F(HistoryCommand, AddsAtOnceEachTakeTheirTurnOrLeaveTheirEntryPending) {
    constexpr int kAtOnce = 4, kRounds = 10;
    const fs::path existing = db.parent_path() / "existing.sqlite";
    ASSERT_EQ(cli({"add", "--original", "already there", "--db", existing.string()}).exitCode, 0);
    // Every entry added to `file` is listed there once, after one more add.
    const auto allListed = [&](const fs::path& file, std::multiset<std::string> added) {
        EXPECT_EQ(cli({"add", "--original", "the next one", "--db", file.string()}).exitCode, 0);
        // A multiset, so an entry stored twice shows up as a difference. The parameter is a copy,
        // so the extra entry does not reach the caller's list.
        added.insert("the next one");
        // The limit is far above the most any archive here holds: the first entry, 40 from the
        // rounds and the one just added, 42 in all.
        const auto listed = cli({"list", "--limit", "1000", "--db", file.string()});
        EXPECT_EQ(listed.exitCode, 0);
        std::multiset<std::string> texts;
        for (const auto& line : listed.lines) texts.insert(line["originalText"].get<std::string>());
        EXPECT_EQ(texts, added) << file.filename();
    };
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a new archive each time" : "an archive that exists");
        int pending = 0;
        std::multiset<std::string> added{"already there"};
        for (int round = 0; round < kRounds; ++round) {
            const fs::path file = fresh ? db.parent_path() / ("new-" + std::to_string(round) + ".sqlite") : existing;
            // Sized before the threads start, so each thread writes only its own element and no
            // lock is needed.
            std::vector<CliRun> runs(kAtOnce);
            std::vector<std::string> texts;
            for (int i = 0; i < kAtOnce; ++i) texts.push_back("entry " + std::to_string(round) + "." + std::to_string(i));
            {
                // Holds each thread until all four have arrived, so that the commands start close
                // together. It is declared before the threads because they are joined at the end
                // of this block first, and only then is the latch destroyed; after the block all
                // results are in.
                std::latch go(kAtOnce);
                std::vector<std::jthread> adds;
                for (int i = 0; i < kAtOnce; ++i)
                    adds.emplace_back([&, i] {
                        go.arrive_and_wait();
                        runs[i] = cli({"add", "--original", texts[i], "--db", file.string()},
                                      temp.root() / ("errors-" + std::to_string(i)));
                    });
            }
            for (int i = 0; i < kAtOnce; ++i) {
                // The file name repeats every round, but the shell's redirection empties it first,
                // so it holds only this round's messages.
                std::ifstream errors(temp.root() / ("errors-" + std::to_string(i)));
                const std::string said(std::istreambuf_iterator<char>(errors), {});
                ASSERT_EQ(runs[i].exitCode, 0) << texts[i] << ": " << said;
                ASSERT_EQ(runs[i].lines.size(), 1u) << said;
                const auto& line = runs[i].lines[0];
                pending += line.contains("pending");
                // The pending check comes first for a reason: indexing a const JSON object needs
                // the key to be there, so the id of a pending entry is never asked for.
                EXPECT_TRUE(line.value("pending", false) || line["id"].is_number()) << line.dump();
            }
            // A fresh archive is finished with its round and is checked at once with its four
            // entries. The existing one gathers entries over all rounds and is checked after the
            // last.
            if (fresh) {
                allListed(file, {texts.begin(), texts.end()});
            } else {
                added.insert(texts.begin(), texts.end());
            }
        }
        if (!fresh) allListed(existing, added);
        // The number left pending depends on timing, so it is printed and not asserted.
        std::printf("%s: %d adds at once, %d times: %d left pending\n", fresh ? "new archives" : "one archive",
                    kAtOnce, kRounds, pending);
    }
}

// Neither command names an archive, so the one listed line also shows that add and list settle on
// the same default.
TEST_F(HistoryCommand, DefaultArchiveIsInXdgDataHome) {
    ASSERT_EQ(cli({"add", "--original", "to the default archive"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(temp.root() / "data" / "Vantrel" / "history.sqlite"));
    EXPECT_EQ(cli({"list"}).lines.size(), 1u);
}

// A data folder that refuses new files: the entries are listed all the same, and adding one fails.
TEST_F(HistoryCommand, ArchiveInAReadOnlyFolderIsListed) {
    ASSERT_EQ(cli({"add", "--original", "first", "--db", db.string()}).exitCode, 0);
    ASSERT_EQ(cli({"add", "--original", "second", "--db", db.string()}).exitCode, 0);
    // Made only after both adds, which need to write in the folder. Where the folder cannot be
    // made read-only, the test is skipped with the reason.
    const vantrel::testing::ReadOnlyPath readOnly(db.parent_path());
    if (!readOnly) GTEST_SKIP() << readOnly.why();
    const auto listed = cli({"list", "--db", db.string()});
    EXPECT_EQ(listed.exitCode, 0);
    ASSERT_EQ(listed.lines.size(), 2u);
    EXPECT_EQ(listed.lines[0]["originalText"], "second");
    EXPECT_EQ(listed.lines[1]["originalText"], "first");
    EXPECT_EQ(cli({"add", "--original", "third", "--db", db.string()}).exitCode, 1);
}

// Exit code 2 means the arguments were wrong, and 1 that they were fine but the archive could not
// be used.
TEST_F(HistoryCommand, MistakesAreUsageErrorsAndAnUnusableArchiveFails) {
    // The first element names its type because the loop's list takes its element type from it; the
    // bare braces that follow cannot supply one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"remove"},
                                                 {"add"},
                                                 {"add", "--processed", "x"},
                                                 {"list", "--range", "year"},
                                                 {"list", "--limit", "-1"},
                                                 {"list", "--limit", "ten"},
                                                 {"list", "--search"},
                                                 {"list", "--colour", "red"},
                                                 {"list", "--limit", "1", "--limit", "2"}})
        EXPECT_EQ(cli(args).exitCode, 2) << (args.empty() ? "(nothing)" : args[0]);
    fs::create_directories(db);  // a folder where the file should be
    EXPECT_EQ(cli({"list", "--db", db.string()}).exitCode, 1);
    EXPECT_EQ(cli({"add", "--original", "x", "--db", db.string()}).exitCode, 1);
}

}  // namespace
