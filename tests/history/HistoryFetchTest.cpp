/*
 * Writes history entries to a real SQLite file and reads them back through fetch, to hold the read
 * side to its rules on filters, literal search, order, limits and stored values. Rows go in
 * through add or a direct insert and come back as whole entries or, through originals, as a list
 * of texts whose order is compared too. The reference time is handed to fetch by the test, so the
 * date ranges don't follow the machine's clock. A raw second connection serves where stored text
 * matters or a row must look foreign.
 */
#include "history/HistoryStore.h"

#include "HistoryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order and destroyed in reverse: the path needs the platform's
// root, the store needs the path, and the store goes before the platform and the time zone do.
class HistoryFetch : public ::testing::Test {
protected:
    // Today starts at local midnight, so the zone has to be fixed. At UTC an entry of 00:30
    // belongs to the day of `now`; four hours behind, midnight would be 04:00 UTC and that entry
    // would drop out.
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    fs::path file = p.paths->root() / "history.sqlite";
    HistoryStore store{file};
    WallTime now = utc(2026, 3, 14, 9);

    std::vector<std::string> originals(const HistoryFilter& filter, int limit = 100) {
        std::vector<std::string> out;
        for (const auto& e : store.fetch(filter, limit, now)) out.push_back(e.originalText);
        return out;
    }
    void add(std::string original, WallTime at, std::optional<std::string> provider = std::nullopt,
             std::optional<std::string> processed = std::nullopt, std::optional<std::string> model = std::nullopt) {
        ASSERT_TRUE(store.insert(draft(std::move(original), at, std::move(provider), std::move(processed), std::move(model))));
    }
};

TEST_F(HistoryFetch, SearchProviderAndDateConditionsCombine) {
    // Newest last in insertion; the reads give them newest first.
    add("meeting notes for Tuesday", utc(2026, 1, 20, 8), "rule_based", "Meeting notes for Tuesday.", "file_transcription");
    // Without processed text that column is NULL, and the search for dentist must still find the
    // row by its original text. At 22 days back it is inside the month and outside the week.
    add("call the dentist", utc(2026, 2, 20, 8), "local_llm", std::nullopt, "streaming_final");
    add("budget review", utc(2026, 3, 9, 8), "apple_intelligence", "Budget review: approved", "streaming_fast_path");
    // This is 21 hours before `now` but on the day before, so it tells today, counted from
    // midnight, apart from the last 24 hours.
    add("lunch at noon", utc(2026, 3, 13, 12), "local_llm", "Lunch at noon.", "streaming_assembled");
    add("Signature", utc(2026, 3, 14, 0, 30), "snippet", "Best regards,\nAda", "snippet:42");
    add("dentist moved to friday", utc(2026, 3, 14, 8, 59), "local_llm", "Dentist moved to Friday.", "streaming_fallback");

    struct Case {
        const char* name;
        HistoryFilter filter;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"default filter: everything, newest first", {},
         {"dentist moved to friday", "Signature", "lunch at noon", "budget review", "call the dentist", "meeting notes for Tuesday"}},
        {"search in the original text", {"dentist", std::nullopt, HistoryDateRange::all},
         {"dentist moved to friday", "call the dentist"}},
        {"search in the processed text", {"approved", std::nullopt, HistoryDateRange::all}, {"budget review"}},
        {"search across lines of the processed text", {"regards,\nAda", std::nullopt, HistoryDateRange::all}, {"Signature"}},
        {"search in the model tag", {"streaming", std::nullopt, HistoryDateRange::all},
         {"dentist moved to friday", "lunch at noon", "budget review", "call the dentist"}},
        {"search is trimmed", {" \t\n dentist \r\n", std::nullopt, HistoryDateRange::all},
         {"dentist moved to friday", "call the dentist"}},
        {"white space alone is no search", {" \n\t\u00a0\u3000", std::nullopt, HistoryDateRange::all},
         {"dentist moved to friday", "Signature", "lunch at noon", "budget review", "call the dentist", "meeting notes for Tuesday"}},
        {"provider only", {"", "local_llm", HistoryDateRange::all},
         {"dentist moved to friday", "lunch at noon", "call the dentist"}},
        {"snippet provider", {"", "snippet", HistoryDateRange::all}, {"Signature"}},
        {"unknown provider", {"", "mlx_tamrin", HistoryDateRange::all}, {}},
        {"today: since local midnight", {"", std::nullopt, HistoryDateRange::today}, {"dentist moved to friday", "Signature"}},
        {"this week: the last 7 days", {"", std::nullopt, HistoryDateRange::thisWeek},
         {"dentist moved to friday", "Signature", "lunch at noon", "budget review"}},
        {"this month: the last 30 days", {"", std::nullopt, HistoryDateRange::thisMonth},
         {"dentist moved to friday", "Signature", "lunch at noon", "budget review", "call the dentist"}},
        {"search and provider", {"dentist", "local_llm", HistoryDateRange::all}, {"dentist moved to friday", "call the dentist"}},
        {"search, provider and date", {"dentist", "local_llm", HistoryDateRange::thisWeek}, {"dentist moved to friday"}},
        {"provider and date", {"", "local_llm", HistoryDateRange::today}, {"dentist moved to friday"}},
        {"nothing matches", {"zebra", std::nullopt, HistoryDateRange::all}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(originals(c.filter), c.expected) << c.name;

    EXPECT_THAT(originals({}, 2), ElementsAre("dentist moved to friday", "Signature"));
    // SQLite reads a negative LIMIT as no limit at all, so a -1 passed on as it is would return
    // the six rows.
    for (int limit : {0, -1}) EXPECT_TRUE(store.fetch({}, limit, now).empty()) << "limit " << limit;
}

TEST_F(HistoryFetch, SearchMatchesWhatWasTypedLiterally) {
    // The special characters get neighbour rows that a wildcard reading would match as well: 0%
    // taken as a pattern also finds 1000 sure, and e_c also finds snakeXcase.
    add("100% sure", utc(2026, 3, 1));
    add("1000 sure", utc(2026, 3, 2));
    add("snake_case name", utc(2026, 3, 3));
    add("snakeXcase name", utc(2026, 3, 4));
    add(R"(path C:\temp\file)", utc(2026, 3, 5));
    add(R"(path C:Xtemp)", utc(2026, 3, 6));
    add("quote 'it' \"now\"", utc(2026, 3, 7));

    struct Case {
        const char* search;
        std::vector<std::string> expected;
    };
    // A typed \% has no match here, as no row holds a backslash before a percent sign. Were the
    // typed backslash passed on unescaped, it would make the percent sign a literal one and find
    // 100% sure.
    const Case cases[] = {
        {"0%", {"100% sure"}},
        {"%", {"100% sure"}},
        {"_", {"snake_case name"}},
        {"e_c", {"snake_case name"}},
        {R"(C:\temp)", {R"(path C:\temp\file)"}},
        {"\\", {R"(path C:\temp\file)"}},
        {R"(\%)", {}},
        {"'it' \"now\"", {"quote 'it' \"now\""}},
        {"'; DROP TABLE history_entries; --", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(originals({c.search, std::nullopt, HistoryDateRange::all}), c.expected) << c.search;
    EXPECT_EQ(store.fetch({}, 100, now).size(), 7u);
}

TEST_F(HistoryFetch, CaseIsIgnoredForAsciiLettersOnly) {
    add("Hello World", utc(2026, 3, 1));
    add("Ärger über Öl", utc(2026, 3, 2));
    add("ÉCOLE", utc(2026, 3, 3));

    EXPECT_THAT(originals({"hello world", std::nullopt, HistoryDateRange::all}), ElementsAre("Hello World"));
    EXPECT_THAT(originals({"HELLO", std::nullopt, HistoryDateRange::all}), ElementsAre("Hello World"));
    EXPECT_THAT(originals({"über", std::nullopt, HistoryDateRange::all}), ElementsAre("Ärger über Öl"));
    // LIKE in SQLite folds A to Z and nothing beyond, so Ä and ä count as different letters and
    // the search comes back empty.
    EXPECT_TRUE(originals({"ärger", std::nullopt, HistoryDateRange::all}).empty());
    EXPECT_TRUE(originals({"école", std::nullopt, HistoryDateRange::all}).empty());
    EXPECT_THAT(originals({"cole", std::nullopt, HistoryDateRange::all}), ElementsAre("ÉCOLE"));
}

TEST_F(HistoryFetch, NullProcessedTextIsAbsentAndEmptyProcessedTextIsKept) {
    add("plain", utc(2026, 3, 1), "rule_based");
    add("emptied", utc(2026, 3, 2), "rule_based", "");
    const auto rows = store.fetch({}, 10, now);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0].processedText);
    EXPECT_EQ(*rows[0].processedText, "");
    EXPECT_EQ(rows[0].displayText(), "emptied");
    EXPECT_FALSE(rows[1].processedText);
    // A search never matches through a NULL column, and finds the original text instead.
    EXPECT_THAT(originals({"plain", std::nullopt, HistoryDateRange::all}), ElementsAre("plain"));
}

TEST_F(HistoryFetch, EntriesOfTheSameMillisecondComeBackLatestRowFirst) {
    for (int i = 0; i < 5; ++i) add("same " + std::to_string(i), utc(2026, 3, 14, 8));
    // Inserted last, this row has the highest id yet comes out last: time decides first, and the
    // id breaks ties within one millisecond.
    add("earlier", utc(2026, 3, 14, 7, 59, 59, 999));
    EXPECT_THAT(originals({}), ElementsAre("same 4", "same 3", "same 2", "same 1", "same 0", "earlier"));
    EXPECT_THAT(originals({}, 2), ElementsAre("same 4", "same 3"));
}

TEST_F(HistoryFetch, EveryFieldRoundTripsToTheMillisecond) {
    HistoryEntry e = draft("ünïcødé ✓ 日本語 🎙", utc(2026, 3, 14, 8, 59, 58, 7), "mlx_tamrin", "Polished.\n\tTwo lines",
                           "hybrid_prefix_preserved");
    // The extra 999 microseconds would make 8 milliseconds if rounded; the expected 7 shows that
    // they are cut off.
    e.timestamp += std::chrono::microseconds(999);  // below a millisecond: not stored
    e.duration = 12.345678901234;
    e.audioPath = "/tmp/recording_ABC.caf";
    e.confidence = 0.9;
    e.isSaved = false;
    const auto id = store.insert(e);
    ASSERT_TRUE(id);
    const auto rows = store.fetch({}, 1, now);
    ASSERT_EQ(rows.size(), 1u);
    HistoryEntry expected = e;
    expected.id = *id;
    expected.timestamp = utc(2026, 3, 14, 8, 59, 58, 7);
    expected.isSaved = true;         // every insert stores true
    expected.confidence.reset();     // never stored
    EXPECT_EQ(rows[0], expected);
    EXPECT_EQ(RawDatabase(file).scalar("SELECT timestamp FROM history_entries"), "2026-03-14T08:59:58.007");
}

TEST_F(HistoryFetch, SearchLongerThanSqlitePatternLimitIsCutNotFailed) {
    // Escaped, this search is 65 000 bytes of pattern: "too complex" for LIKE if it were not cut.
    const std::string search = std::string(30000, 'a') + std::string(10000, '%') + std::string(5000, 'b');
    // With a limit of 50 000 bytes and two outer wildcards, 30 000 letters leave room for 9 999
    // escaped percent signs, and the b's fall away. What remains is a prefix of the search, so it
    // still matches this row.
    add("start " + search, utc(2026, 3, 1));
    const auto rows = store.fetch({search, std::nullopt, HistoryDateRange::all}, 10, now);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(p.log->contains("Failed to fetch"));
    // Cutting widens a search, yet this row has just 5 000 b's in a run, far fewer than the cut
    // pattern asks for. The log check after it matters because an empty result alone doesn't tell
    // a failed read from one without matches.
    EXPECT_TRUE(store.fetch({std::string(60000, 'b'), std::nullopt, HistoryDateRange::all}, 10, now).empty());
    EXPECT_FALSE(p.log->contains("Failed to fetch"));
}

// Rows another program wrote into the file: the read keeps what it could read and says why it
// stopped, and the process carries on.
TEST_F(HistoryFetch, UnreadableRowsEndTheReadWithTheFailureLine) {
    add("good newest", utc(2026, 3, 14, 8));
    add("good older", utc(2026, 3, 10));
    {
        RawDatabase raw(file);
        // This stamp has a space and no seconds. As text it sorts between the two good rows, so
        // the newest-first read returns the first, stops here and doesn't reach good older. It is
        // the third insert, hence entry 3 in the log line.
        raw.exec("INSERT INTO history_entries (original_text, timestamp) VALUES ('bad stamp', '2026-03-12 10:00')");
    }
    p.log->clear();
    const auto rows = store.fetch({}, 10, now);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].originalText, "good newest");
    EXPECT_THAT(loggedMessages(p),
                ElementsAre("[ERROR] Failed to fetch history entries: history entry 3 has an unreadable timestamp"));
    EXPECT_EQ(p.log->lines()[0].type, platform::LogType::Error);
}

}  // namespace
