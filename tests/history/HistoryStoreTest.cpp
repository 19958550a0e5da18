#include "history/HistoryStore.h"

#include "HistoryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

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
        struct stat st{};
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
            "INSERT INTO history_entries (original_text, processed_text, timestamp, duration, model, audio_path, is_saved) "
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
    EXPECT_THAT(raw.column("SELECT name || ':' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
                ElementsAre("idx_history_polish_provider:CREATE INDEX idx_history_polish_provider ON history_entries(polish_provider)",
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

TEST_F(HistoryStoreSetup, WithoutApplicationSupportTheStoreIsUnavailableAndQuiet) {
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
    EXPECT_TRUE(p.log->lines().empty());
}

TEST_F(HistoryStoreSetup, DefaultFileIsInTheVantrelFolderOfApplicationSupport) {
    EXPECT_EQ(HistoryStore::defaultDatabaseFile(), p.paths->root() / "Application Support" / "Vantrel" / "history.sqlite");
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
        {"table is a view", "CREATE VIEW history_entries AS SELECT 1 AS x",
         "[ERROR] Failed to initialize history database: Cannot add a column to a view"},
        {"no timestamp column for the index",
         "CREATE TABLE history_entries (id INTEGER PRIMARY KEY, original_text TEXT, polish_provider TEXT)",
         "[ERROR] Failed to initialize history database: no such column: timestamp"},
        {"index name taken by a table", "CREATE TABLE idx_history_timestamp (x)",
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

        p.log->clear();
        EXPECT_FALSE(store.insert(draft("x", utc(2026, 3, 14))));
        EXPECT_TRUE(store.fetch({}, 5, utc(2026, 3, 14)).empty());
        EXPECT_TRUE(p.log->lines().empty());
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
    EXPECT_EQ(RawDatabase(p.paths->root() / "file:archive.sqlite?mode=memory").scalar("SELECT original_text FROM history_entries"),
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

    EXPECT_THAT(loggedMessages(p),
                ElementsAre("[ERROR] Failed to initialize history database: file is not a database",
                            "[WARNING] Unreadable history database kept aside as history.sqlite.unreadable-20260314-090000",
                            "[INFO] Migrated history database: added polish_provider column",
                            "[INFO] History database initialized"));
    EXPECT_EQ(store->insert(draft("fresh start", utc(2026, 3, 14, 9))), 1);
    store.reset();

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
    EXPECT_TRUE(lines[1].starts_with("[WARNING] Unreadable history database kept aside as ")) << lines[1];
    EXPECT_EQ(lines.back(), "[INFO] History database initialized");
}

TEST_F(HistoryStoreSetup, ReadOnlyFileIsNotUsedHalfWay) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
    { HistoryStore(file).insert(draft("kept", utc(2026, 3, 14))); }
    fs::permissions(file, fs::perms::owner_read);
    p.log->clear();
    HistoryStore store(file);
    EXPECT_FALSE(store.isAvailable());
    EXPECT_THAT(loggedMessages(p), ElementsAre("[ERROR] Failed to initialize history database: Permission denied"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(HistoryStore(file).fetch({}, 5, utc(2026, 3, 14)).size(), 1u);
}

}  // namespace
