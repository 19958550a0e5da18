#include "history/HistorySearchIndex.h"

#include "app/Logger.h"
#include "history/HistorySearchPattern.h"
#include "history/SqliteDatabase.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace vantrel {
namespace {

// External content: the index keeps trigrams only and reads texts from history_entries, so the
// archive does not store every dictation twice.
constexpr const char* kCreateIndex =
    "CREATE VIRTUAL TABLE history_search USING fts5("
    "original_text, processed_text, model, "
    "content='history_entries', content_rowid='id', tokenize='trigram')";

// The triggers keep only the rows the index already holds in step: while the index is being filled
// in steps, a row above the filled mark is left to the step that reaches it (an update or delete
// of a row the index does not hold yet would otherwise take out words it never had). Once filled,
// the mark is the largest id there can be and every row is kept in step.
constexpr std::array<const char*, 3> kTriggers{
    "CREATE TRIGGER history_search_insert AFTER INSERT ON history_entries "
    "WHEN new.id <= (SELECT filled FROM history_search_progress) BEGIN "
    "INSERT INTO history_search(rowid, original_text, processed_text, model) "
    "VALUES (new.id, new.original_text, new.processed_text, new.model); END",

    "CREATE TRIGGER history_search_delete AFTER DELETE ON history_entries "
    "WHEN old.id <= (SELECT filled FROM history_search_progress) BEGIN "
    "INSERT INTO history_search(history_search, rowid, original_text, processed_text, model) "
    "VALUES ('delete', old.id, old.original_text, old.processed_text, old.model); END",

    "CREATE TRIGGER history_search_update AFTER UPDATE OF original_text, processed_text, model "
    "ON history_entries WHEN old.id <= (SELECT filled FROM history_search_progress) BEGIN "
    "INSERT INTO history_search(history_search, rowid, original_text, processed_text, model) "
    "VALUES ('delete', old.id, old.original_text, old.processed_text, old.model); "
    "INSERT INTO history_search(rowid, original_text, processed_text, model) "
    "VALUES (new.id, new.original_text, new.processed_text, new.model); END",
};

constexpr std::int64_t kFilledAll = INT64_MAX;

// The index and all three triggers are made in one transaction, so either every one is there or
// none is; the triggers are the test.
bool isComplete(const SqliteDatabase& db) {
    auto statement = db.prepare(
        "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = 'history_search') OR "
        "(type = 'trigger' AND name IN ('history_search_insert', 'history_search_delete', "
        "'history_search_update'))");
    return statement.step() && statement.int64At(0) == 4;
}

// The filled mark; none for an index made in one go (by an earlier version), which is whole.
std::optional<std::int64_t> filledMark(const SqliteDatabase& db) {
    auto exists = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'history_search_progress'");
    if (!exists.step() || exists.int64At(0) == 0) return std::nullopt;
    auto mark = db.prepare("SELECT filled FROM history_search_progress");
    return mark.step() ? mark.int64At(0) : 0;
}

void create(const SqliteDatabase& db) {
    // Left over from an interrupted build by another program: start clean.
    for (const char* name : {"history_search_insert", "history_search_delete", "history_search_update"})
        db.execute(std::string("DROP TRIGGER IF EXISTS ") + name);
    db.execute("DROP TABLE IF EXISTS history_search");
    db.execute("DROP TABLE IF EXISTS history_search_progress");
    db.execute("CREATE TABLE history_search_progress (filled INTEGER NOT NULL)");
    db.execute("INSERT INTO history_search_progress (filled) VALUES (0)");
    db.execute(kCreateIndex);
    for (const char* trigger : kTriggers) db.execute(trigger);
}

// Fills the rows after the mark, at most `rows` of them; true once every row is in.
bool fillRows(const SqliteDatabase& db, int rows) {
    const std::int64_t filled = filledMark(db).value_or(kFilledAll);
    if (filled == kFilledAll) return true;
    auto next = db.prepare("SELECT id FROM history_entries WHERE id > ? ORDER BY id LIMIT 1 OFFSET ?");
    next.bind(1, filled).bind(2, std::int64_t{rows - 1});
    std::int64_t upTo = kFilledAll;  // fewer rows left than a step takes: this step finishes
    if (next.step()) upTo = next.int64At(0);
    auto fill = db.prepare(
        "INSERT INTO history_search(rowid, original_text, processed_text, model) "
        "SELECT id, original_text, processed_text, model FROM history_entries WHERE id > ? AND id <= ?");
    fill.bind(1, filled).bind(2, upTo);
    fill.run();
    auto mark = db.prepare("UPDATE history_search_progress SET filled = ?");
    mark.bind(1, upTo);
    mark.run();
    return upTo == kFilledAll;
}

}  // namespace

bool HistorySearchIndex::isReady(const SqliteDatabase& db) {
    try {
        return isComplete(db) && filledMark(db).value_or(kFilledAll) == kFilledAll;
    } catch (const SqliteError&) {
        return false;
    }
}

std::optional<bool> HistorySearchIndex::buildStep(const SqliteDatabase& db, int rows) {
    try {
        if (isReady(db)) return true;
    } catch (const SqliteError& e) {
        Logger::warning(std::string("History search index unavailable, searches read every entry: ") + e.what());
        return std::nullopt;
    }
    try {
        db.execute("BEGIN IMMEDIATE");
        // A half-made index (its triggers without the progress mark) cannot be trusted: made anew.
        if (!isComplete(db) || !filledMark(db)) create(db);
        const bool done = fillRows(db, std::max(rows, 1));
        db.execute("COMMIT");
        return done;
    } catch (const SqliteError& e) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        Logger::warning(std::string("History search index unavailable, searches read every entry: ") + e.what());
        return std::nullopt;
    }
}

bool HistorySearchIndex::ensure(const SqliteDatabase& db) {
    for (;;) {
        const auto done = buildStep(db, kBuildStepRows);
        if (!done) return false;
        if (*done) return true;
    }
}

std::optional<std::string> HistorySearchIndex::matchQuery(std::string_view likePattern) {
    // "%" + the text with its wildcards escaped + "%": the text is what lies between, unescaped.
    if (likePattern.size() < 2 || likePattern.front() != '%' || likePattern.back() != '%') return std::nullopt;
    likePattern = likePattern.substr(1, likePattern.size() - 2);
    std::string text;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < likePattern.size(); ++i) {
        if (likePattern[i] == HistorySearchPattern::kEscape && i + 1 < likePattern.size()) ++i;
        const bool starts = (static_cast<unsigned char>(likePattern[i]) & 0xC0) != 0x80;
        if (starts && ++characters > kMaximumQueryCharacters) break;
        text.push_back(likePattern[i]);
    }
    if (characters < kMinimumCharacters) return std::nullopt;
    std::string query = "\"";
    for (char c : text) {
        if (c == '"') query.push_back('"');
        query.push_back(c);
    }
    query.push_back('"');
    return query;
}

std::optional<std::vector<std::int64_t>> HistorySearchIndex::candidates(const SqliteDatabase& db,
                                                                        std::string_view searchText,
                                                                        std::size_t maxPatternBytes) {
    const auto pattern = HistorySearchPattern::likePattern(searchText, maxPatternBytes);
    const auto match = pattern ? matchQuery(*pattern) : std::nullopt;
    if (!match) return std::nullopt;
    try {
        auto lookup = db.prepare("SELECT rowid FROM history_search WHERE history_search MATCH ? LIMIT ?");
        lookup.bind(1, *match).bind(2, std::int64_t{kMaximumCandidates + 1});
        std::vector<std::int64_t> ids;
        while (lookup.step()) ids.push_back(lookup.int64At(0));
        if (ids.size() > static_cast<std::size_t>(kMaximumCandidates)) return std::nullopt;
        return ids;
    } catch (const SqliteError& e) {
        Logger::warning(std::string("History search index could not answer, reading every entry: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace vantrel
