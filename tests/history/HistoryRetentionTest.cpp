#include "history/HistoryService.h"

#include "HistoryTestSupport.h"
#include "history/HistoryTimestamp.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

class HistoryRetention : public ::testing::Test {
protected:
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    std::optional<HistoryService> service;
    WallTime now = utc(2026, 3, 14, 12);

    void SetUp() override {
        p.clock->setWallStart(now);
        service.emplace(p.paths->root() / "history.sqlite");
    }
    // Saves one entry as if the clock read `at` (the fake clock is never advanced here).
    std::int64_t saveAt(const std::string& text, WallTime at) {
        p.clock->setWallStart(at);
        const auto id = service->saveEntry(text);
        p.clock->setWallStart(now);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    std::vector<std::string> remaining() {
        std::vector<std::string> out;
        for (const auto& e : service->fetchEntries({}, 100)) out.push_back(e.originalText);
        return out;
    }
};

TEST_F(HistoryRetention, OnlyAPositiveSettingDeletesAndOnlyADeletionIsLogged) {
    saveAt("a year ago", utc(2025, 3, 14, 12));
    saveAt("two days ago", utc(2026, 3, 12, 12));
    saveAt("a day and a millisecond ago", utc(2026, 3, 13, 11, 59, 59, 999));
    saveAt("exactly a day ago", utc(2026, 3, 13, 12));
    saveAt("an hour ago", utc(2026, 3, 14, 11));

    struct Case {
        const char* name;
        std::optional<int> days;
        std::vector<std::string> left;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"no setting keeps everything", std::nullopt,
         {"an hour ago", "exactly a day ago", "a day and a millisecond ago", "two days ago", "a year ago"}, {}},
        {"zero keeps everything", 0,
         {"an hour ago", "exactly a day ago", "a day and a millisecond ago", "two days ago", "a year ago"}, {}},
        {"negative keeps everything", -5,
         {"an hour ago", "exactly a day ago", "a day and a millisecond ago", "two days ago", "a year ago"}, {}},
        {"two years delete nothing, silently", 730,
         {"an hour ago", "exactly a day ago", "a day and a millisecond ago", "two days ago", "a year ago"}, {}},
        {"thirty days", 30,
         {"an hour ago", "exactly a day ago", "a day and a millisecond ago", "two days ago"},
         {"[INFO] Retention: removed 1 entries older than 30 days"}},
        {"one day", 1, {"an hour ago", "exactly a day ago"},
         {"[INFO] Retention: removed 2 entries older than 1 days"}},
        {"a second run has nothing left to delete", 1, {"an hour ago", "exactly a day ago"}, {}},
    };
    for (const auto& c : cases) {
        p.log->clear();
        service->enforceRetention(c.days);
        EXPECT_EQ(remaining(), c.left) << c.name;
        EXPECT_EQ(loggedMessages(p), c.log) << c.name;
    }
}

// A setting longer than the calendar can count back (a hand-edited settings file) must not turn
// into "delete everything older than now".
TEST_F(HistoryRetention, SettingBeyondTheCalendarKeepsEverything) {
    saveAt("an hour ago", utc(2026, 3, 14, 11));
    p.log->clear();
    service->enforceRetention(1'000'000);
    EXPECT_THAT(remaining(), ElementsAre("an hour ago"));
    EXPECT_THAT(loggedMessages(p), ElementsAre("[WARNING] Retention skipped: no date 1000000 days back"));
}

TEST_F(HistoryRetention, RemovedIdsAreNeverGivenOutAgain) {
    const auto first = saveAt("old", utc(2026, 1, 1));
    const auto second = saveAt("older still", utc(2026, 1, 2));
    service->enforceRetention(7);
    EXPECT_TRUE(remaining().empty());
    const auto third = saveAt("new", utc(2026, 3, 14, 11));
    EXPECT_LT(first, second);
    EXPECT_EQ(third, second + 1);
}

TEST_F(HistoryRetention, ADayIsACalendarDayAcrossADaylightSavingChange) {
    ScopedTimeZone newYork{"EST5EDT,M3.2.0,M11.1.0"};  // clocks went forward on 2026-03-08 02:00
    now = utc(2026, 3, 8, 16);                          // 12:00 EDT
    p.clock->setWallStart(now);
    service.emplace(p.paths->root() / "dst.sqlite");
    // 23.5 hours ago, but before 12:00 EST of the day before: more than one calendar day.
    saveAt("yesterday 11:30", utc(2026, 3, 7, 16, 30));
    saveAt("yesterday 12:00", utc(2026, 3, 7, 17));
    service->enforceRetention(1);
    EXPECT_THAT(remaining(), ElementsAre("yesterday 12:00"));
}

TEST_F(HistoryRetention, WithoutADatabaseNothingHappensAndNothingIsLogged) {
    p.paths->setApplicationSupportAvailable(false);
    HistoryService unavailable;
    p.log->clear();
    unavailable.enforceRetention(1);
    EXPECT_TRUE(p.log->lines().empty());
}

}  // namespace

// The launch asks for retention; the delete waits for the first window (maintenance) and runs in
// steps, each a task of its own, so that a read or a save waits for one step at most.
TEST_F(HistoryRetention, TheLaunchRetentionRunsAfterTheFirstWindowInSteps) {
    const int old = 2 * HistoryService::kRetentionStepRows + 7;
    {
        // One statement: a thousand single saves would each wait for the disk.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((p.paths->root() / "history.sqlite").c_str(), &db), SQLITE_OK);
        const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                 std::to_string(old) +
                                 ") INSERT INTO history_entries (original_text, timestamp) SELECT 'old ' || i, '" +
                                 HistoryTimestamp::storedText(utc(2025, 1, 1)) + "' FROM n";
        EXPECT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    saveAt("recent", utc(2026, 3, 10));

    service->enforceRetentionInBackground(30);
    p.loop->runUntilIdle();
    EXPECT_EQ(service->fetchEntries({}, 5000).size(), static_cast<std::size_t>(old + 1)) << "nothing before the first window";

    p.log->clear();
    service->maintainInBackground();
    const int tasks = p.loop->runUntilIdle();
    EXPECT_EQ(tasks, 3);  // a task per step of the delete; the check follows in the last one
    EXPECT_EQ(remaining(), std::vector<std::string>{"recent"});
    const auto log = loggedMessages(p);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "[INFO] Retention: removed " + std::to_string(old) + " entries older than 30 days"),
              1);

    // Once maintenance has run, a later request runs at once (in the background).
    saveAt("forty days ago", utc(2026, 2, 2));
    service->enforceRetentionInBackground(30);
    p.loop->runUntilIdle();
    EXPECT_EQ(remaining(), std::vector<std::string>{"recent"});
}
