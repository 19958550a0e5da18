#include "history/HistoryStore.h"

#include "HistoryTestSupport.h"
#include "app/KeptAsideNotice.h"
#include "support/OddPath.h"
#include "support/ReadOnlyPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

class HistoryStoreSetup : public ::testing::Test {
protected:
    MemoryPlatform p;
    fs::path file = p.paths->root() / "data" / "Vantrel" / "history.sqlite";

    unsigned mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }

    // The eight columns of the table as older versions created it, with two rows.
    void writeLegacyDatabase() {
        fs::create_directories(file.parent_path());
        RawDatabase raw(file);
        raw.exec(
            "CREATE TABLE \"history_entries\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
            "\"original_text\" TEXT NOT NULL, \"processed_text\" TEXT, \"timestamp\" TEXT NOT NULL, "
            "\"duration\" REAL, \"model\" TEXT, \"audio_path\" TEXT, \"is_saved\" INTEGER NOT NULL DEFAULT 1)");
        raw.exec(
            "INSERT INTO history_entries (original_text, processed_text, timestamp, duration, model, audio_path, "
            "is_saved) "
            "VALUES ('old one', 'Old one.', '2025-01-02T03:04:05.678', 2.5, 'file_transcription', '/tmp/r.caf', 1), "
            "('old two', NULL, '2025-01-03T00:00:00.000', NULL, NULL, NULL, 0)");
    }
};

TEST_F(HistoryStoreSetup, FirstLaunchBuildsThePrivateDatabaseAndASecondLaunchOnlyOpensIt) {
    {
        HistoryStore store(file);
        ASSERT_TRUE(store.isAvailable());
        EXPECT_THAT(loggedMessages(p), ElementsAre("[INFO] Migrated history database: added polish_provider column",
                                                   "[INFO] History database initialized"));
        EXPECT_EQ(mode(file), 0600u);
        EXPECT_EQ(mode(file.parent_path()), 0700u);
        ASSERT_TRUE(store.insert(draft("hello", utc(2026, 3, 14, 9))));
        // Write-ahead mode: the log files sit beside the database while it is open, private too.
        EXPECT_EQ(mode(fs::path(file.string() + "-wal")), 0600u);
    }
    RawDatabase raw(file);
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
    EXPECT_THAT(raw.column("SELECT name FROM pragma_table_info('history_entries') ORDER BY cid"),
                ElementsAre("id", "original_text", "processed_text", "timestamp", "duration", "model", "audio_path",
                            "is_saved", "polish_provider"));
    EXPECT_THAT(raw.column("SELECT type FROM pragma_table_info('history_entries') ORDER BY cid"),
                ElementsAre("INTEGER", "TEXT", "TEXT", "TEXT", "REAL", "TEXT", "TEXT", "INTEGER", "TEXT"));
    EXPECT_THAT(
        raw.column(
            "SELECT name || ':' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
        ElementsAre(
            "idx_history_polish_provider:CREATE INDEX idx_history_polish_provider ON history_entries(polish_provider)",
            "idx_history_timestamp:CREATE INDEX idx_history_timestamp ON history_entries(timestamp DESC)"));
    EXPECT_EQ(raw.scalar("SELECT timestamp || '|' || is_saved FROM history_entries"), "2026-03-14T09:00:00.000|1");

    p.log->clear();
    HistoryStore again(file);
    EXPECT_TRUE(again.isAvailable());
    EXPECT_THAT(loggedMessages(p), ElementsAre("[INFO] History database initialized"));
    EXPECT_EQ(again.fetch({}, 10, utc(2026, 3, 14, 10)).size(), 1u);
}

TEST_F(HistoryStoreSetup, LegacyEightColumnDatabaseGainsTheProviderColumnAndKeepsItsRows) {
    writeLegacyDatabase();
    HistoryStore store(file);
    ASSERT_TRUE(store.isAvailable());
    EXPECT_THAT(loggedMessages(p), ElementsAre("[INFO] Migrated history database: added polish_provider column",
                                               "[INFO] History database initialized"));

    const auto rows = store.fetch({}, 10, utc(2026, 1, 1));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].originalText, "old two");
    EXPECT_FALSE(rows[0].processedText);
    EXPECT_FALSE(rows[0].isSaved);
    EXPECT_FALSE(rows[0].polishProvider);
    EXPECT_EQ(rows[1].processedText, "Old one.");
    EXPECT_EQ(rows[1].timestamp, utc(2025, 1, 2, 3, 4, 5, 678));
    EXPECT_EQ(rows[1].duration, 2.5);
    EXPECT_EQ(rows[1].model, "file_transcription");
    EXPECT_EQ(rows[1].audioPath, "/tmp/r.caf");
    EXPECT_FALSE(rows[1].confidence);
    // Old rows have no provider, so no provider chip ever lists them.
    for (const char* provider : {"rule_based", "", "NULL"})
        EXPECT_TRUE(store.fetch({"", std::string(provider), HistoryDateRange::all}, 10, utc(2026, 1, 1)).empty());

    // New rows continue the old ids.
    EXPECT_EQ(store.insert(draft("new", utc(2026, 1, 1), "local_llm")), 3);
}

TEST_F(HistoryStoreSetup, WithoutApplicationSupportTheStoreIsUnavailableAndSaysSoAtEachSave) {
    p.paths->setApplicationSupportAvailable(false);
    EXPECT_FALSE(HistoryStore::defaultDatabaseFile());
    HistoryStore store(HistoryStore::defaultDatabaseFile());
    EXPECT_FALSE(store.isAvailable());
    EXPECT_THAT(loggedMessages(p), ElementsAre("[ERROR] Failed to get application support directory"));

    p.log->clear();
    EXPECT_FALSE(store.insert(draft("lost?", utc(2026, 3, 14))));
    EXPECT_TRUE(store.fetch({}, 5, utc(2026, 3, 14)).empty());
    EXPECT_FALSE(store.updateOriginalText(1, "x"));
    EXPECT_FALSE(store.updateProcessedText(1, "x"));
    EXPECT_FALSE(store.deleteEntriesOlderThan(utc(2026, 3, 14), 1));
    EXPECT_THAT(loggedMessages(p),
                ElementsAre("[ERROR] Failed to save history entry: the history database is not available"));
}

TEST_F(HistoryStoreSetup, DefaultFileIsInTheVantrelFolderOfApplicationSupport) {
    EXPECT_EQ(HistoryStore::defaultDatabaseFile(),
              p.paths->root() / "Application Support" / "Vantrel" / "history.sqlite");
}

// Each of these stops the setup after the file was opened. The store must not go on with a
// half-built connection: one error line, then silence, and the file exactly as it was.
TEST_F(HistoryStoreSetup, SetupFailingHalfWayLeavesNoConnectionAndTheFileUntouched) {
    struct Case {
        const char* name;
        const char* schema;
        const char* error;
    };
    const Case cases[] = {
        // Another program's database: not converted, not kept aside.
        {"table is a view", "CREATE VIEW history_entries AS SELECT 1 AS x",
         "[ERROR] Failed to initialize history database: it is another program's SQLite database, not a Vantrel "
         "history database"},
        {"no timestamp column for the index",
         "CREATE TABLE history_entries (id INTEGER PRIMARY KEY, original_text TEXT, polish_provider TEXT)",
         "[ERROR] Failed to initialize history database: no such column: timestamp"},
        {"bookmarks of another program", "CREATE TABLE bookmarks (url TEXT)",
         "[ERROR] Failed to initialize history database: it is another program's SQLite database, not a Vantrel "
         "history database"},
        {"index name taken by a table", "CREATE TABLE history_entries (x); CREATE TABLE idx_history_timestamp (x)",
         "[ERROR] Failed to initialize history database: there is already a table named idx_history_timestamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        { RawDatabase(file).exec(c.schema); }
        const auto before = RawDatabase(file).column("SELECT sql FROM sqlite_master ORDER BY name");
        p.log->clear();

        HistoryStore store(file);
        EXPECT_FALSE(store.isAvailable());
        EXPECT_FALSE(store.keptAsideFile());
        const auto lines = loggedMessages(p);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.error);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("[ERROR]"); }), 1);

        // Each later use tries the setup again; the same failure is not logged twice, the lost
        // save is.
        p.log->clear();
        EXPECT_FALSE(store.insert(draft("x", utc(2026, 3, 14))));
        EXPECT_TRUE(store.fetch({}, 5, utc(2026, 3, 14)).empty());
        EXPECT_THAT(loggedMessages(p),
                    ElementsAre("[ERROR] Failed to save history entry: the history database is not available"));
        EXPECT_EQ(RawDatabase(file).column("SELECT sql FROM sqlite_master ORDER BY name"), before);
    }
}

TEST_F(HistoryStoreSetup, RelativeNameThatLooksLikeAUriIsJustAFile) {
    const fs::path cwd = fs::current_path();
    fs::current_path(p.paths->root());
    {
        HistoryStore store(fs::path("file:archive.sqlite?mode=memory"));
        ASSERT_TRUE(store.isAvailable());
        EXPECT_TRUE(store.insert(draft("on disk", utc(2026, 3, 14))));
    }
    fs::current_path(cwd);
    EXPECT_EQ(RawDatabase(p.paths->root() / "file:archive.sqlite?mode=memory")
                  .scalar("SELECT original_text FROM history_entries"),
              "on disk");
}

TEST_F(HistoryStoreSetup, FolderThatCannotBeCreatedIsReportedOnce) {
    fs::create_directories(file.parent_path().parent_path());
    std::ofstream(file.parent_path()) << "a file where the folder should be";
    HistoryStore store(file);
    EXPECT_FALSE(store.isAvailable());
    const auto lines = loggedMessages(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[ERROR] Failed to initialize history database: ")) << lines[0];
}

TEST_F(HistoryStoreSetup, UnreadableFileIsKeptAsideAndAFreshArchiveTakesItsPlace) {
    fs::create_directories(file.parent_path());
    const std::string garbage(8192, 'x');
    std::ofstream(file, std::ios::binary) << garbage;
    std::ofstream(file.string() + "-wal", std::ios::binary) << "stale log";
    std::vector<AlertDescriptor> alerts;
    KeptAsideNotice::installShared(
        std::make_shared<KeptAsideNotice>([&](AlertDescriptor a) { alerts.push_back(std::move(a)); }));

    auto store = std::make_optional<HistoryStore>(file);
    ASSERT_TRUE(store->isAvailable());
    ASSERT_TRUE(store->keptAsideFile());
    const fs::path aside = *store->keptAsideFile();
    EXPECT_EQ(aside.parent_path(), file.parent_path());
    EXPECT_EQ(aside.filename(), "history.sqlite.unreadable-20260314-090000");

    // Nothing of the user's file is lost: it and its log moved together, byte for byte.
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    EXPECT_TRUE(fs::exists(aside.string() + "-wal"));

    EXPECT_THAT(
        loggedMessages(p),
        ElementsAre("[ERROR] Failed to initialize history database: file is not a database",
                    "[INFO] Migrated history database: added polish_provider column",
                    "[INFO] History database initialized",
                    "[WARNING] Unreadable history database kept aside as history.sqlite.unreadable-20260314-090000 "
                    "(file is not a database)"));
    EXPECT_EQ(store->insert(draft("fresh start", utc(2026, 3, 14, 9))), 1);
    store.reset();
    // History that suddenly looks empty is explained where the user is, with where the copy is.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("history starts empty"), std::string::npos) << alerts[0].message;
    EXPECT_NE(alerts[0].message.find(aside.string()), std::string::npos) << alerts[0].message;
    KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(nullptr));  // `alerts` ends here

    // A second unreadable file on the same second gets a name of its own.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
    HistoryStore second(file);
    ASSERT_TRUE(second.keptAsideFile());
    EXPECT_EQ(second.keptAsideFile()->filename(), "history.sqlite.unreadable-20260314-090000-2");
    EXPECT_TRUE(fs::exists(aside));
}

// The header looks right, the rest does not: SQLite itself finds it unreadable.
TEST_F(HistoryStoreSetup, DamagedDatabaseBehindAValidHeaderIsKeptAsideToo) {
    fs::create_directories(file.parent_path());
    std::string damaged("SQLite format 3\0", 16);
    damaged += std::string(4096 - 16, '\x7f');
    std::ofstream(file, std::ios::binary) << damaged;

    HistoryStore store(file);
    ASSERT_TRUE(store.keptAsideFile());
    EXPECT_TRUE(store.isAvailable());
    EXPECT_EQ(fs::file_size(*store.keptAsideFile()), damaged.size());
    const auto lines = loggedMessages(p);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("[ERROR] Failed to initialize history database: ")) << lines[0];
    EXPECT_EQ(lines[lines.size() - 2], "[INFO] History database initialized");
    EXPECT_TRUE(lines.back().starts_with("[WARNING] Unreadable history database kept aside as ")) << lines.back();
}

// A read-only file, or a writable file in a folder that refuses the journal files: the history
// can still be listed; saving fails and says so each time; nothing is changed. The folder is the
// case where opening read-only succeeds and only the first read finds that the journal files a
// write-ahead database needs cannot be made.
TEST_F(HistoryStoreSetup, ArchiveThatCannotBeWrittenIsOpenedForReading) {
    struct Case {
        const char* name;
        bool file, folder;
    };
    const Case cases[] = {{"read-only file", true, false}, {"read-only folder", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        {
            HistoryStore writer(file);
            writer.insert(draft("kept", utc(2026, 3, 14)));
            writer.insert(draft("kept too", utc(2026, 3, 14, 1)));
        }
        const auto before = fs::file_size(file);
        std::optional<ReadOnlyPath> fileGuard, folderGuard;
        if (c.file && !fileGuard.emplace(file)) GTEST_SKIP() << fileGuard->why();
        if (c.folder && !folderGuard.emplace(file.parent_path())) GTEST_SKIP() << folderGuard->why();
        p.log->clear();
        {
            HistoryStore store(file);
            EXPECT_TRUE(store.isReadOnly());
            const auto rows = store.fetch({}, 5, utc(2026, 3, 14, 2));
            ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(loggedMessages(p));
            EXPECT_EQ(rows[0].originalText, "kept too");
            EXPECT_EQ(rows[1].originalText, "kept");
            EXPECT_FALSE(store.insert(draft("new", utc(2026, 3, 14, 2))));
            const auto lines = loggedMessages(p);
            ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
            EXPECT_EQ(lines[0], "[WARNING] History database opened read-only: new entries cannot be saved");
            EXPECT_TRUE(lines[1].starts_with("[ERROR] Failed to save history entry: ")) << lines[1];
        }
        folderGuard.reset();
        fileGuard.reset();
        EXPECT_EQ(fs::file_size(file), before);
        EXPECT_FALSE(fs::exists(file.string() + ".unreadable-20260314-090000"));
    }
}

// Another file put in the archive's place while the store has it open (moved over it, the file
// moved away, an older copy restored): the next save goes to the file now at the path, never to
// the one the path no longer leads to, and a file there that is no database is kept aside as at a
// launch. The entries the open file held stay with it, wherever it went.
TEST_F(HistoryStoreSetup, FileReplacedWhileOpenIsReopenedBeforeTheNextSave) {
    const fs::path older = p.paths->root() / "older-copy.sqlite";
    const fs::path moved = p.paths->root() / "moved-away.sqlite";
    auto texts = [](HistoryStore& store) {
        std::vector<std::string> out;
        for (const auto& row : store.fetch({}, 10, utc(2026, 3, 14, 11))) out.push_back(row.originalText);
        return out;
    };
    struct Case {
        const char* name;
        std::function<void()> replace;
        std::vector<std::string> rowsAfter;  // newest first
        bool keptAside;
    };
    const Case cases[] = {
        {"other bytes moved over it",
         [&] {
             const fs::path other = p.paths->root() / "other.bin";
             std::ofstream(other, std::ios::binary) << std::string(8192, '\x42');
             fs::rename(other, file);
         },
         {"after"},
         true},
        {"an older copy restored", [&] { fs::rename(older, file); }, {"after", "first"}, false},
        {"moved away", [&] { fs::rename(file, moved); }, {"after"}, false},  // last: `moved` is read after the loop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        fs::remove(older);
        fs::remove(moved);
        {
            HistoryStore writer(file);
            writer.insert(draft("first", utc(2026, 3, 14, 8)));
        }
        fs::copy_file(file, older);
        HistoryStore store(file);
        ASSERT_TRUE(store.insert(draft("second", utc(2026, 3, 14, 9))));
        c.replace();
        p.log->clear();

        ASSERT_TRUE(store.insert(draft("after", utc(2026, 3, 14, 10))));
        const auto lines = loggedMessages(p);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0],
                  "[WARNING] The history file was replaced while Vantrel ran; using the file now in its place");
        EXPECT_EQ(store.keptAsideFile().has_value(), c.keptAside);
        EXPECT_EQ(texts(store), c.rowsAfter);

        // What the next launch finds at the path is what was saved: nothing to keep aside.
        HistoryStore nextLaunch(file);
        EXPECT_FALSE(nextLaunch.keptAsideFile());
        EXPECT_EQ(texts(nextLaunch), c.rowsAfter);
        if (c.keptAside) {
            EXPECT_EQ(fs::file_size(*store.keptAsideFile()), 8192u) << "the other bytes are kept as they were";
        }
    }
    HistoryStore movedFile(moved);
    EXPECT_EQ(texts(movedFile), (std::vector<std::string>{"second", "first"}));

    // Nothing changes while the file stays: no reopening, no line.
    HistoryStore store(file);
    p.log->clear();
    store.insert(draft("one more", utc(2026, 3, 14, 12)));
    EXPECT_FALSE(p.log->contains("replaced"));
}

// A database with every page readable but one: opening does not read every page (it must cost the
// same for years of history as for none), the check the application runs after launch finds the
// damage, the file is kept aside, and every row not on the damaged page comes back in a fresh
// archive.
TEST_F(HistoryStoreSetup, DamagedPageIsFoundByTheCheckAndTheReadableRowsAreRecovered) {
    constexpr int kRows = 300;
    {
        HistoryStore store(file);
        for (int i = 1; i <= kRows; ++i)
            store.insert(
                draft("entry-" + std::to_string(i) + "-" + std::string(200, 'x'), utc(2026, 3, 1) + minutes(i)));
    }
    // The page that holds entry 150 is overwritten with noise.
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = bytes.find("entry-150-");
    ASSERT_NE(at, std::string::npos);
    const std::size_t page = at / 4096 * 4096;
    ASSERT_GT(page, 0u);
    std::fill(bytes.begin() + page, bytes.begin() + page + 4096, '\x5a');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    p.log->clear();
    HistoryStore store(file);
    ASSERT_TRUE(store.isAvailable());
    EXPECT_FALSE(store.keptAsideFile()) << "opening read every page";
    EXPECT_TRUE(store.verifyIntegrity());
    ASSERT_TRUE(store.keptAsideFile());
    std::ifstream kept(*store.keptAsideFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes) << "the damaged file is kept as it was";

    const auto rows = store.fetch({}, 1000, utc(2026, 3, 14));
    std::set<std::string> texts;
    for (const auto& r : rows) texts.insert(r.originalText.substr(0, r.originalText.find("-x")));
    EXPECT_FALSE(texts.count("entry-150"));
    EXPECT_TRUE(texts.count("entry-1"));
    EXPECT_TRUE(texts.count("entry-300"));
    EXPECT_GT(rows.size(), kRows - 30u);
    EXPECT_LT(rows.size(), static_cast<std::size_t>(kRows));

    const auto lines = loggedMessages(p);
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("[WARNING]"); });
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(
        lines.back().starts_with("[WARNING] Unreadable history database kept aside as "
                                 "history.sqlite.unreadable-20260314-090000 (integrity check failed: "))
        << lines.back();
    EXPECT_TRUE(lines.back().ends_with("; " + std::to_string(rows.size()) +
                                       " entries recovered into a fresh database, " +
                                       std::to_string(kRows - rows.size()) + " could not be read"))
        << lines.back();

    // Saving works again, after the recovered ids.
    EXPECT_EQ(store.insert(draft("after", utc(2026, 3, 14))), kRows + 1);
}

// Damage that appears while the store is open is found by the statement that meets it: the rows
// are recovered and the statement runs again on the fresh archive.
TEST_F(HistoryStoreSetup, DamageFoundByALaterStatementIsRecoveredThere) {
    HistoryStore store(file);
    for (int i = 1; i <= 200; ++i)
        store.insert(draft("entry-" + std::to_string(i) + "-" + std::string(200, 'x'), utc(2026, 3, 1) + minutes(i)));
    RawDatabase other(file);
    other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(f), {}};
        const std::size_t page = bytes.find("entry-100-") / 4096 * 4096;
        f.seekp(static_cast<std::streamoff>(page));
        f << std::string(4096, '\x5a');
    }
    // Another writer's commit makes the store read the file again instead of its cache.
    other.exec("UPDATE history_entries SET model = 'm' WHERE id = 1");
    p.log->clear();

    const auto rows = store.fetch({}, 1000, utc(2026, 3, 14));
    EXPECT_GT(rows.size(), 170u);
    EXPECT_LT(rows.size(), 200u);
    ASSERT_TRUE(store.keptAsideFile());
    const auto lines = loggedMessages(p);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("[WARNING]"); }), 1);
    EXPECT_TRUE(store.insert(draft("after", utc(2026, 3, 14))));
}

// Another program holding the write lock past the busy timeout at launch costs the saves made
// while it holds it (each one logged), not the archive for the whole run.
TEST_F(HistoryStoreSetup, LockHeldAtLaunchIsRetriedAtTheNextUse) {
    { HistoryStore(file).insert(draft("before", utc(2026, 3, 14, 8))); }
    auto holder = std::make_unique<RawDatabase>(file);
    holder->exec("BEGIN IMMEDIATE");
    p.log->clear();
    HistoryStore store(file);
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.insert(draft("while locked", utc(2026, 3, 14, 9))));
    EXPECT_THAT(loggedMessages(p),
                ElementsAre("[ERROR] Failed to initialize history database: database is locked",
                            "[ERROR] Failed to save history entry: the history database is not available"));

    holder->exec("COMMIT");
    holder.reset();
    EXPECT_EQ(store.insert(draft("after", utc(2026, 3, 14, 10))), 2);
    EXPECT_EQ(store.fetch({}, 5, utc(2026, 3, 14, 11)).size(), 2u);
}

// What else may sit in the archive's own place. A folder, a FIFO, a device or a link is never
// opened, re-permissioned or moved (a FIFO once hung the launch): the archive is unavailable and
// says why.
TEST_F(HistoryStoreSetup, FoldersFifosDevicesAndLinksInTheArchivePlaceAreLeftAlone) {
    fs::create_directories(file.parent_path());
    for (const auto& odd : oddPaths()) {
        SCOPED_TRACE(odd.name);
        fs::remove_all(file);
        if (!odd.make(file)) continue;  // no device without root
        const auto before = OddPath::state(file);
        HistoryStore store(file);
        EXPECT_FALSE(store.isAvailable());
        EXPECT_TRUE(store.setupFailure().starts_with(std::string("it is ") + odd.name)) << store.setupFailure();
        EXPECT_FALSE(store.insert(draft("lost", utc(2026, 3, 14))));
        EXPECT_EQ(OddPath::state(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
}

// Reading only: an archive in write-ahead mode is listed without a log or an index file left
// beside it, and nothing can be saved; anything else at the path is refused, never kept aside.
TEST_F(HistoryStoreSetup, AReadOnlyStoreChangesNothing) {
    {
        HistoryStore writer(file);
        ASSERT_EQ(writer.insert(draft("kept", utc(2026, 3, 14))), 1);
    }
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const auto before = files();
    {
        HistoryStore reader(file, HistoryFileRules{.readOnly = true});
        EXPECT_EQ(reader.fetch({}, 5, utc(2026, 3, 14, 1)).size(), 1u);
        EXPECT_FALSE(reader.insert(draft("new", utc(2026, 3, 14, 1))));
    }
    EXPECT_EQ(files(), before);

    fs::remove(file);
    std::ofstream(file) << "notes";
    HistoryStore reader(file, HistoryFileRules{.readOnly = true});
    EXPECT_FALSE(reader.isAvailable());
    EXPECT_FALSE(reader.keptAsideFile());
    EXPECT_EQ(files(), before);
}

TEST_F(HistoryStoreSetup, LinksInTheArchivePlaceAreRefused) {
    fs::create_directories(file.parent_path());
    const fs::path other = p.paths->root() / "other.txt";
    std::ofstream(other) << "not the archive";
    fs::permissions(other,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const fs::path missing = p.paths->root() / "elsewhere" / "db.sqlite";
    for (const fs::path& target : {other, missing}) {
        SCOPED_TRACE(target);
        fs::remove(file);
        fs::create_symlink(target, file);
        p.log->clear();
        HistoryStore store(file);
        EXPECT_FALSE(store.isAvailable());
        EXPECT_THAT(loggedMessages(p), ElementsAre("[ERROR] Failed to initialize history database: it is a "
                                                   "symbolic link, which Vantrel does not follow"));
        EXPECT_TRUE(fs::is_symlink(file));
    }
    EXPECT_EQ(mode(other), 0644u) << "the linked file keeps its mode";
    EXPECT_FALSE(fs::exists(missing)) << "nothing is created where a dangling link points";
}

}  // namespace
