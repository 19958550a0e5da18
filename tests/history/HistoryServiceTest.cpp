/*
 * Drives the history service over a real SQLite file, with the clock, log, folders and run loop
 * supplied by the platform object. Saves, updates, reads and retention are judged by their return
 * values, by the log lines they leave and by the alerts raised for the user. Several tests put the
 * archive in trouble, with failing statements, a missing folder, a lock held by another connection
 * or a folder that refuses writes, and check what is kept, retried or told.
 */
#include "history/HistoryService.h"

#include "HistoryTestSupport.h"
#include "app/StorageFailureNotice.h"
#include "support/ReadOnlyPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

class HistoryServiceTest : public ::testing::Test {
protected:
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    HistoryService service{p.paths->root() / "history.sqlite"};

    // Empties what opening the database may have logged, so that a test's exact list of lines
    // holds just its own.
    void SetUp() override { p.log->clear(); }
};

TEST_F(HistoryServiceTest, SavesWithTheClockTimeAndReadsBackNewestFirst) {
    EXPECT_EQ(service.dbQueue().label(), "com.vantrel.history");
    const auto first = service.saveEntry("first words", std::nullopt, 1.5, "streaming_final", "/tmp/recording_1.caf", "rule_based");
    // 1.5 milliseconds pass; stored times keep whole milliseconds, so the second entry is expected
    // at 1 and not 2.
    p.clock->advance(platform::Duration{0.0015});
    const auto second = service.saveEntry("second words", "Second words.", std::nullopt, std::nullopt, std::nullopt, "local_llm");
    ASSERT_TRUE(first && second);
    EXPECT_LT(*first, *second);

    const auto rows = service.fetchEntries({}, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, *second);
    EXPECT_EQ(rows[0].timestamp, utc(2026, 3, 14, 9, 0, 0, 1));
    EXPECT_EQ(rows[1].timestamp, utc(2026, 3, 14, 9));
    EXPECT_EQ(rows[1].duration, 1.5);
    EXPECT_EQ(rows[1].audioPath, "/tmp/recording_1.caf");
    EXPECT_EQ(rows[1].polishProvider, "rule_based");
}

TEST_F(HistoryServiceTest, SaveLineNamesTheEntryNotWhatWasDictated) {
    struct Case {
        std::string text;
        const char* line;
    };
    // The ids in the lines run from 1 to 4 because the table starts empty and the cases save in
    // this order. The count is of characters and not bytes: Grüße with a space and the microphone
    // is 7 characters but 12 bytes in UTF-8.
    const Case cases[] = {
        {"ten chars!", "[INFO] Saved history entry: 1 (10 characters)"},
        {std::string(200, 'x'), "[INFO] Saved history entry: 2 (200 characters)"},
        {"Grüße 🎙", "[INFO] Saved history entry: 3 (7 characters)"},
        {"", "[INFO] Saved history entry: 4 (0 characters)"},
    };
    for (const auto& c : cases) {
        p.log->clear();
        ASSERT_TRUE(service.saveEntry(c.text));
        EXPECT_THAT(loggedMessages(p), ElementsAre(c.line));
        EXPECT_EQ(p.log->lines()[0].type, platform::LogType::Info);
        // An empty text would be found in whatever line was logged, so the check makes sense just
        // for texts with content.
        if (!c.text.empty()) {
            EXPECT_FALSE(p.log->contains(c.text));
        }
    }
}

TEST_F(HistoryServiceTest, UpdatesSayWhetherAnEntryChanged) {
    const auto id = *service.saveEntry("teh quick fox", "The quick fox.");
    EXPECT_TRUE(service.updateProcessedText(id, "The quick brown fox."));
    EXPECT_TRUE(service.updateOriginalText(id, "the quick brown fox"));
    const auto entry = service.fetchEntries({}, 1).at(0);
    EXPECT_EQ(entry.processedText, "The quick brown fox.");
    EXPECT_EQ(entry.originalText, "the quick brown fox");

    p.log->clear();
    // An UPDATE that matches no row is no error to SQLite. The log line has the same form as for a
    // real change, so the return value is what tells a caller that no entry has this id.
    EXPECT_FALSE(service.updateProcessedText(999, "nobody"));
    EXPECT_FALSE(service.updateOriginalText(999, "nobody"));
    EXPECT_THAT(loggedMessages(p), ElementsAre("[INFO] Updated processed text for history entry: 999",
                                               "[INFO] Updated original text for history entry: 999"));
    EXPECT_EQ(service.fetchEntries({}, 10).size(), 1u);
}

TEST_F(HistoryServiceTest, FailedStatementsAreLoggedAndLeaveTheRowsAsTheyWere) {
    const auto id = *service.saveEntry("keep me", "Keep me.");
    {
        RawDatabase raw(p.paths->root() / "history.sqlite");
        // Triggers are part of the database file, so those added over this second connection bind
        // the service's connection as well. RAISE(ABORT) fails the statement, undoes its changes
        // and supplies the text seen after the colon in the log lines.
        raw.exec("CREATE TRIGGER no_updates BEFORE UPDATE ON history_entries BEGIN SELECT RAISE(ABORT, 'read only archive'); END");
        raw.exec("CREATE TRIGGER no_inserts BEFORE INSERT ON history_entries BEGIN SELECT RAISE(ABORT, 'archive full'); END");
        raw.exec("CREATE TRIGGER no_deletes BEFORE DELETE ON history_entries BEGIN SELECT RAISE(ABORT, 'archive sealed'); END");
    }
    p.log->clear();
    EXPECT_FALSE(service.saveEntry("lost"));
    EXPECT_FALSE(service.updateProcessedText(id, "x"));
    EXPECT_FALSE(service.updateOriginalText(id, "x"));
    // The saved entry dates from March 2026. Without the jump it would be too young to delete, the
    // row trigger would not fire and the fourth log line would be missing.
    p.clock->setWallStart(utc(2027, 1, 1));
    service.enforceRetention(1);
    EXPECT_THAT(loggedMessages(p), ElementsAre("[ERROR] Failed to save history entry: archive full",
                                               "[ERROR] Failed to update processed text for history entry: read only archive",
                                               "[ERROR] Failed to update original text for history entry: read only archive",
                                               "[ERROR] Failed to enforce history retention: archive sealed"));
    const auto rows = service.fetchEntries({}, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].displayText(), "Keep me.");
}

TEST_F(HistoryServiceTest, CallFromInsideTheHistoryQueueRunsInline) {
    std::vector<std::string> order;
    service.dbQueue().async([&] { order.push_back("queued before"); });
    std::optional<std::int64_t> id;
    // What the dictation hand-off does: a synchronous block on the history queue around saveEntry.
    service.dbQueue().sync([&] {
        order.push_back("outer");
        // The block already occupies the queue. Waiting here for a new turn on it would never end,
        // so the nested call has to run at once, and the fetch after it already counts the row.
        id = service.saveEntry("nested");
        order.push_back(std::to_string(service.fetchEntries({}, 5).size()));
    });
    EXPECT_TRUE(id);
    EXPECT_THAT(order, ElementsAre("queued before", "outer", "1"));
}

TEST_F(HistoryServiceTest, WithoutADatabaseOperationsAnswerNothingAndOnlyLostSavesAreLogged) {
    // Must come before the construction, since that is when the folder is looked up.
    p.paths->setApplicationSupportAvailable(false);
    HistoryService unavailable;
    EXPECT_FALSE(unavailable.isAvailable());
    EXPECT_TRUE(p.log->contains("[ERROR] Failed to get application support directory"));
    p.log->clear();
    EXPECT_FALSE(unavailable.saveEntry("nowhere to go", "Nowhere to go."));
    EXPECT_TRUE(unavailable.fetchEntries({}, 5).empty());
    EXPECT_TRUE(unavailable.fetchEntries({"x", "local_llm", HistoryDateRange::today}, 50).empty());
    EXPECT_FALSE(unavailable.updateProcessedText(1, "x"));
    EXPECT_FALSE(unavailable.updateOriginalText(1, "x"));
    unavailable.enforceRetention(30);
    // Of these calls the save is the one that loses the user's words, so it alone leaves a line;
    // the reads, updates and retention come to nothing silently.
    ASSERT_EQ(p.log->lines().size(), 1u);
    EXPECT_TRUE(p.log->contains("[ERROR] Failed to save history entry: the history database is not available"));
}

TEST_F(HistoryServiceTest, SharedInstanceLivesInTheVantrelFolderOfApplicationSupport) {
    HistoryService& shared = HistoryService::shared();
    EXPECT_EQ(&shared, &HistoryService::shared());
    ASSERT_TRUE(shared.isAvailable());
    const auto id = shared.saveEntry("through the shared archive");
    ASSERT_TRUE(id);

    const fs::path file = p.paths->root() / "Application Support" / "Vantrel" / "history.sqlite";
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. What is left must be read and write for the owner alone,
    // as the file holds dictated text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Read over a separate connection, so the row is shown to be committed and not just visible to
    // the service.
    EXPECT_EQ(RawDatabase(file).scalar("SELECT original_text FROM history_entries WHERE id = " + std::to_string(*id)),
              "through the shared archive");
}

}  // namespace

// Another program holds the history file in a write transaction past SQLite's own wait: the row is
// tried again on the history queue and written once the lock is released; nobody is told of a
// lost row that was not lost, and a lock that lasts is told as what it is.
TEST_F(HistoryServiceTest, ARowMeetingALockedFileIsWrittenOnceTheLockIsReleased) {
    std::vector<AlertDescriptor> alerts;
    StorageFailureNotice::installShared(
        std::make_shared<StorageFailureNotice>([&](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
    int lateSaves = 0;
    service.setLateSaveObserver([&] { ++lateSaves; });
    ASSERT_TRUE(service.saveEntry("before"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((p.paths->root() / "history.sqlite").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away, without changing a row, and holds it
    // until COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // False here means not written yet: the service keeps the row for later tries, so a second
    // save by the caller would store it twice.
    EXPECT_FALSE(service.saveEntry("while locked"));  // SQLite waited a moment, not the queue's whole turn
    p.loop->advance(platform::Duration{HistoryService::kLockedRetryInterval});  // one more try, still locked
    EXPECT_TRUE(p.log->contains("database is locked"));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // Retries follow the loop's fake time, so one more interval after the release brings the try
    // that succeeds.
    p.loop->advance(platform::Duration{HistoryService::kLockedRetryInterval});
    const auto rows = service.fetchEntries({}, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].originalText, "while locked");
    EXPECT_TRUE(p.log->contains("History entries saved once the history file was free: 1"));
    EXPECT_EQ(lateSaves, 1);  // the recent list is read again for the row its dictation could not wait for
    EXPECT_TRUE(alerts.empty());

    // A lock that outlasts the first tries is told as a lock, with where the rows wait meanwhile.
    const auto locked =
        StorageFailureNotice::alertFor(StorageFailureNotice::Store::historyLocked, "/data/h-pending.json");
    EXPECT_NE(locked.message.find("Another program keeps Vantrel's history file locked"), std::string::npos);
    EXPECT_NE(locked.message.find("kept in /data/h-pending.json and added"), std::string::npos);
    EXPECT_EQ(locked.message.find("disk space"), std::string::npos);
    sqlite3_close(other);
    StorageFailureNotice::installShared(std::make_shared<StorageFailureNotice>(nullptr));  // `alerts` ends here
}

// A data folder that refuses new files (the write-ahead journal included): the entries are listed,
// the user is told once, when the archive opens, that new ones cannot be kept, and a dictation's
// save that then fails is not told again as a new problem.
TEST(HistoryServiceReadOnly, EntriesAreListedAndTheUserIsToldOnceThatNewOnesCannotBeSaved) {
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    const fs::path folder = p.paths->root() / "data" / "Vantrel";
    {
        // The writer has to close before the folder is made read-only: its rows must be in the
        // database file itself, as the next service can't create a journal there.
        HistoryService writer(folder / "history.sqlite");
        ASSERT_TRUE(writer.saveEntry("first"));
        ASSERT_TRUE(writer.saveEntry("second"));
    }
    std::vector<AlertDescriptor> alerts;
    StorageFailureNotice::installShared(
        std::make_shared<StorageFailureNotice>([&](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
    {
        const ReadOnlyPath readOnly(folder);
        // If the folder can't be made to refuse writes, the situation under test doesn't arise, so
        // the test is skipped with the reason and not failed.
        if (!readOnly) GTEST_SKIP() << readOnly.why();
        HistoryService service(folder / "history.sqlite");
        const auto rows = service.fetchEntries({}, 5);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].originalText, "second");
        EXPECT_FALSE(service.saveEntry("a dictation"));
        EXPECT_EQ(service.fetchEntries({}, 5).size(), 2u);
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "History cannot be saved");
    EXPECT_NE(alerts[0].message.find(folder.string() + ") is read-only"), std::string::npos) << alerts[0].message;
    EXPECT_NE(alerts[0].message.find("Dictation still works"), std::string::npos);
    StorageFailureNotice::installShared(std::make_shared<StorageFailureNotice>(nullptr));  // `alerts` ends here
}
