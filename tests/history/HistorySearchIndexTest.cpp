#include "history/HistorySearchIndex.h"
#include "history/HistorySearchPattern.h"
#include "history/HistoryStore.h"

#include "HistoryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPatternLimit = 50000;

class HistorySearchIndexFixture : public ::testing::Test {
protected:
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    fs::path file = p.paths->root() / "history.sqlite";
    WallTime now = utc(2026, 3, 14, 9);

    static std::vector<std::string> originals(HistoryStore& store, const std::string& search, WallTime now) {
        std::vector<std::string> out;
        for (const auto& e : store.fetch({search, std::nullopt, HistoryDateRange::all}, 100, now))
            out.push_back(e.originalText);
        return out;
    }
};

TEST(HistorySearchIndexQuery, UserTextIsOneQuotedStringOfTheLiteralText) {
    const struct {
        const char* typed;
        std::optional<std::string> query;
    } cases[] = {
        {"ab", std::nullopt},                         // too short for trigrams: the read scans
        {"  ab  ", std::nullopt},                     // trimmed first
        {"日本", std::nullopt},                        // characters, not bytes
        {"日本語", "\"日本語\""},
        {"abc", "\"abc\""},
        {"say \"hi\" now", "\"say \"\"hi\"\" now\""},  // FTS5 syntax stays inside the string
        {"a OR b* NEAR(", "\"a OR b* NEAR(\""},
        {"50% off_now\\", "\"50% off_now\\\""},     // LIKE escapes undone: the literal text
    };
    for (const auto& c : cases) {
        const auto pattern = HistorySearchPattern::likePattern(c.typed, kPatternLimit);
        const auto query = pattern ? HistorySearchIndex::matchQuery(*pattern) : std::nullopt;
        EXPECT_EQ(query, c.query) << c.typed;
    }
    // A long search looks up its first 64 characters only.
    const std::string longText(100, 'x');
    EXPECT_EQ(HistorySearchIndex::matchQuery("%" + longText + "%"), "\"" + std::string(64, 'x') + "\"");
}

TEST_F(HistorySearchIndexFixture, IndexedSearchGivesTheLiteralSearchsAnswer) {
    HistoryStore store(file);
    int minute = 0;
    auto add = [&](std::string original, std::optional<std::string> processed = std::nullopt,
                   std::optional<std::string> model = std::nullopt) {
        ASSERT_TRUE(store.insert(draft(std::move(original), utc(2026, 3, 1, 0, ++minute), "rule_based",
                                       std::move(processed), std::move(model))));
    };
    add("Meeting with the Zürich team");
    add("zürich office", "Zürich office.");
    add("ZÜRICH in capitals");
    add("50% done, file_name ready", std::nullopt, "file_transcription");
    add("50 percent done", std::nullopt, "streaming_final");
    add("she said \"hello there\"");
    add("back\\slash path");
    add("emoji 👍🏽 thumbs");
    add("plain words", "Polished xylophone words.");

    // Expected: what LIKE gives with the wildcards taken literally, newest first. LIKE folds ASCII
    // letters only, so "ZÜRICH" and "zürich" stay apart although the index folds them together.
    const struct {
        const char* search;
        std::vector<std::string> expected;
    } cases[] = {
        {"zürich", {"zürich office", "Meeting with the Zürich team"}},
        {"ZÜRICH", {"ZÜRICH in capitals"}},
        {"ZüRICH", {"zürich office", "Meeting with the Zürich team"}},
        {"50%", {"50% done, file_name ready"}},
        {"file_", {"50% done, file_name ready"}},
        {"streaming", {"50 percent done"}},          // the model tag is searched too
        {"\"hello", {"she said \"hello there\""}},
        {"k\\s", {"back\\slash path"}},
        {"👍🏽 t", {"emoji 👍🏽 thumbs"}},
        {"XYLOPHONE", {"plain words"}},              // in the processed text
        {"done", {"50 percent done", "50% done, file_name ready"}},
        {"no such words", {}},
        {"pl", {"plain words"}}, // two characters: scanned, same rule
    };
    for (const auto& c : cases) {
        EXPECT_THAT(originals(store, c.search, now), ElementsAreArray(c.expected)) << c.search;
        const bool indexed = HistorySearchIndex::matchQuery(*HistorySearchPattern::likePattern(c.search, kPatternLimit)).has_value();
        EXPECT_EQ(indexed, std::string_view(c.search) != "pl") << c.search;
    }
}

TEST_F(HistorySearchIndexFixture, CorrectionsAndRetentionKeepTheIndexInStep) {
    HistoryStore store(file);
    const auto id = store.insert(draft("teh quick fox", utc(2026, 3, 1), std::nullopt, "Teh quick fox."));
    ASSERT_TRUE(store.insert(draft("an older xylophone", utc(2025, 1, 1))));
    ASSERT_TRUE(id);

    ASSERT_TRUE(store.updateProcessedText(*id, "The quick fox."));
    EXPECT_THAT(originals(store, "The quick", now), ElementsAreArray({"teh quick fox"}));
    ASSERT_TRUE(store.updateOriginalText(*id, "the quick fox"));
    EXPECT_THAT(originals(store, "teh", now), IsEmpty());

    ASSERT_EQ(store.deleteEntriesOlderThan(utc(2026, 1, 1), 30), 1);
    EXPECT_THAT(originals(store, "xylophone", now), IsEmpty());
    RawDatabase raw(file);
    EXPECT_NO_THROW(raw.exec("INSERT INTO history_search(history_search) VALUES ('integrity-check')"));
}

// An archive from before the index opens without building it (that reads every row); searches
// read every entry until the build, in steps, is whole.
TEST_F(HistorySearchIndexFixture, ArchiveFromBeforeTheIndexGetsItBuiltInStepsAndKeepsItsRows) {
    {
        RawDatabase raw(file);
        raw.exec("CREATE TABLE history_entries (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                 "original_text TEXT NOT NULL, processed_text TEXT, timestamp TEXT NOT NULL, duration REAL, "
                 "model TEXT, audio_path TEXT, is_saved INTEGER NOT NULL DEFAULT 1)");
        raw.exec("INSERT INTO history_entries (original_text, timestamp) VALUES "
                 "('an old xylophone lesson', '2025-06-01T10:00:00.000'), ('something else', '2025-06-02T10:00:00.000')");
    }
    {
        HistoryStore store(file);
        ASSERT_TRUE(store.isAvailable());
        EXPECT_FALSE(store.isSearchIndexed());
        EXPECT_THAT(originals(store, "xylophone", now), ElementsAreArray({"an old xylophone lesson"}));
        EXPECT_EQ(store.buildSearchIndexStep(), true);
        EXPECT_TRUE(store.isSearchIndexed());
        EXPECT_THAT(originals(store, "xylophone", now), ElementsAreArray({"an old xylophone lesson"}));
    }
    RawDatabase raw(file);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'history_search%' AND type = 'trigger'"), "3");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM history_entries"), "2");
    // Opening again builds nothing: the index is whole.
    HistoryStore again(file);
    EXPECT_TRUE(again.isSearchIndexed());
    EXPECT_THAT(originals(again, "lesson", now), ElementsAreArray({"an old xylophone lesson"}));
}

// Saves, corrections and deletes made between two steps of a build, on rows the index holds
// already and on rows it does not hold yet, all end up in the index as they are in the archive.
TEST_F(HistorySearchIndexFixture, ChangesBetweenBuildStepsAreAllInTheFinishedIndex) {
    {
        HistoryStore store(file);
        for (int i = 1; i <= 6; ++i) ASSERT_TRUE(store.insert(draft("row " + std::to_string(i) + " plain", utc(2026, 3, i))));
    }
    {
        RawDatabase raw(file);  // as an archive from before the index
        raw.exec("DROP TRIGGER history_search_insert; DROP TRIGGER history_search_delete; "
                 "DROP TRIGGER history_search_update; DROP TABLE history_search; DROP TABLE history_search_progress");
    }
    HistoryStore store(file);
    ASSERT_FALSE(store.isSearchIndexed());
    EXPECT_EQ(store.buildSearchIndexStep(2), false);  // rows 1 and 2 are in
    ASSERT_TRUE(store.updateOriginalText(1, "row 1 xylophone"));  // held already
    ASSERT_TRUE(store.updateOriginalText(5, "row 5 xylophone"));  // not held yet
    ASSERT_TRUE(store.insert(draft("row 7 xylophone", utc(2026, 3, 7))));
    ASSERT_EQ(store.deleteEntriesOlderThan(utc(2026, 3, 3), 1), 2);  // rows 1 and 2: held
    EXPECT_FALSE(store.isSearchIndexed());
    EXPECT_THAT(originals(store, "xylophone", now), ElementsAreArray({"row 7 xylophone", "row 5 xylophone"}));
    std::optional<bool> done;
    for (int steps = 0; steps < 10 && done != true; ++steps) done = store.buildSearchIndexStep(2);
    ASSERT_EQ(done, true);
    EXPECT_TRUE(store.isSearchIndexed());
    EXPECT_THAT(originals(store, "xylophone", now), ElementsAreArray({"row 7 xylophone", "row 5 xylophone"}));
    EXPECT_THAT(originals(store, "plain", now), ElementsAreArray({"row 6 plain", "row 4 plain", "row 3 plain"}));
    RawDatabase raw(file);
    EXPECT_NO_THROW(raw.exec("INSERT INTO history_search(history_search) VALUES ('integrity-check')"));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM history_search WHERE history_search MATCH '\"row\"'"), "5");
}

TEST_F(HistorySearchIndexFixture, DamagedIndexFallsBackToReadingEveryEntry) {
    { HistoryStore store(file); ASSERT_TRUE(store.insert(draft("a xylophone entry", utc(2026, 3, 1)))); }
    {
        RawDatabase raw(file);
        raw.exec("DELETE FROM history_search_data");  // the index's pages, not the entries
    }
    HistoryStore store(file);
    EXPECT_THAT(originals(store, "xylophone", now), ElementsAreArray({"a xylophone entry"}));
    EXPECT_THAT(loggedMessages(p), ::testing::Contains(::testing::StartsWith(
                                       "[WARNING] History search index could not answer, reading every entry: ")));
}

}  // namespace
