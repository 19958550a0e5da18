#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class SqliteDatabase;

// A trigram full-text index over the searched columns of the archive (the two texts and the model
// tag), so a search of three or more characters looks up its candidates instead of reading every
// row. SQLite's triggers keep it in step with every insert, update and delete, whoever makes them.
// An archive without it gets it built in steps of a few hundred rows on the history queue after
// launch (100,000 entries take seconds; other work on the queue runs between the steps), and until
// it is whole the searches read every entry. A build cut short goes on where it stopped.
//
// The index only narrows: a search still applies the literal LIKE condition to its candidates,
// so its answer is exactly the scan's (the index folds more letters than LIKE does).
class HistorySearchIndex {
public:
    static constexpr const char* kTableName = "history_search";
    // The trigram tokenizer answers nothing for shorter searches: those scan.
    static constexpr std::size_t kMinimumCharacters = 3;
    // A longer search looks up only its beginning: rows holding the whole text hold that too, the
    // literal condition does the rest, and a pasted page of text costs no more than a sentence.
    static constexpr std::size_t kMaximumQueryCharacters = 64;

    // Rows one build step adds: a few tens of milliseconds of work.
    static constexpr int kBuildStepRows = 500;

    // Whether the index is there and holds every row, so searches may use it. Throws nothing.
    static bool isReady(const SqliteDatabase& db);
    // One step of the build, in one transaction: makes the index and its triggers when they are
    // missing, then adds up to `rows` rows. True once the index holds every row, false while more
    // remain; nothing when this SQLite has no FTS5 trigram tokenizer or the index cannot be made
    // (the archive then works without it: searches scan). Throws nothing.
    static std::optional<bool> buildStep(const SqliteDatabase& db, int rows);
    // The whole build at once (tests, tools).
    static bool ensure(const SqliteDatabase& db);

    // The FTS5 query for a search's LIKE pattern (HistorySearchPattern::likePattern): the text the
    // pattern matches literally, as one quoted string (a substring match, whatever it holds), or
    // nothing when it is too short for the index. User text never reaches the query language
    // unquoted.
    static std::optional<std::string> matchQuery(std::string_view likePattern);

    // The ids of the rows that may hold the search text, when the index narrows the search down
    // to at most kMaximumCandidates rows. Nothing when the search is too short for the index, when
    // more rows hold it (a word in thousands of entries is better served by the newest-first
    // read, which stops at the read's limit) or when the index cannot answer: the read then scans.
    static std::optional<std::vector<std::int64_t>> candidates(const SqliteDatabase& db, std::string_view searchText,
                                                               std::size_t maxPatternBytes);
    static constexpr int kMaximumCandidates = 2000;
};

}  // namespace vantrel
