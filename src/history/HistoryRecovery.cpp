#include "history/HistoryRecovery.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 9> kEntryColumns{
    "id",    "original_text", "processed_text", "timestamp",       "duration",
    "model", "audio_path",    "is_saved",       "polish_provider",
};

// Each of these reads ids through another part of the file, so one damaged page rarely hides an id
// from all of them. Whatever a query read before it failed counts.
constexpr std::array<const char*, 4> kIdSources{
    "SELECT id FROM history_entries NOT INDEXED ORDER BY id",
    "SELECT id FROM history_entries NOT INDEXED ORDER BY id DESC",
    "SELECT id FROM history_entries INDEXED BY idx_history_timestamp",
    "SELECT id FROM history_entries INDEXED BY idx_history_polish_provider",
};

// Ids between the last one read from the front and the first one read from the back are tried one
// by one when the gap is no wider than this.
constexpr std::int64_t kWidestProbedGap = 100'000;

// The ids `sql` reads, in its order, up to the first failure.
std::vector<std::int64_t> readIds(const SqliteDatabase& db, const char* sql) {
    std::vector<std::int64_t> ids;
    try {
        auto statement = db.prepare(sql);
        while (statement.step()) ids.push_back(statement.int64At(0));
    } catch (const SqliteError&) {}
    return ids;
}

struct CandidateIds {
    std::set<std::int64_t> seen;    // read from the table or an index: such a row exists
    std::set<std::int64_t> probed;  // in a gap the scans could not cross: may exist
};

CandidateIds candidateIds(const SqliteDatabase& db) {
    CandidateIds ids;
    std::vector<std::int64_t> forward, backward;
    for (const char* sql : kIdSources) {
        auto read = readIds(db, sql);
        ids.seen.insert(read.begin(), read.end());
        if (sql == kIdSources[0]) forward = std::move(read);
        if (sql == kIdSources[1]) backward = std::move(read);
    }
    const std::int64_t from = forward.empty() ? 0 : forward.back();
    if (!backward.empty() && backward.back() > from && backward.back() - from <= kWidestProbedGap)
        for (std::int64_t id = from + 1; id < backward.back(); ++id)
            if (!ids.seen.count(id)) ids.probed.insert(id);
    return ids;
}

}  // namespace

HistoryRecoveryResult recoverHistoryRows(const std::filesystem::path& damaged, const SqliteDatabase& target) {
    HistoryRecoveryResult result;
    try {
        const auto source = SqliteDatabase::open(damaged, SqliteDatabase::Mode::readOnlyInPlace);
        auto row = source.prepare("SELECT * FROM history_entries WHERE id = ?");
        // Only the names of the known columns reach the statement's text, never one read from the file.
        std::vector<int> sourceColumns;
        std::string names, marks;
        for (int c = 0; c < row.columnCount(); ++c) {
            const auto name = row.columnName(c);
            for (const auto known : kEntryColumns) {
                if (name != known) continue;
                sourceColumns.push_back(c);
                names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
                marks += marks.empty() ? "?" : ", ?";
            }
        }
        auto insert = target.prepare("INSERT OR IGNORE INTO history_entries (" + names + ") VALUES (" + marks + ")");

        const CandidateIds ids = candidateIds(source);
        auto copy = [&](std::int64_t id) {
            try {
                row.reset();
                insert.reset();
                row.bind(1, id);
                if (!row.step()) return false;  // a probed id that was never used
                for (std::size_t i = 0; i < sourceColumns.size(); ++i)
                    insert.bindColumn(static_cast<int>(i) + 1, row, sourceColumns[i]);
                insert.run();
                return target.changes() > 0;
            } catch (const SqliteError&) {
                // This row sits on a damaged page: it stays in the kept file.
                return false;
            }
        };
        target.execute("BEGIN IMMEDIATE");
        for (const std::int64_t id : ids.seen) {
            if (copy(id))
                ++result.recovered;
            else
                ++result.lost;
        }
        for (const std::int64_t id : ids.probed)
            if (copy(id)) ++result.recovered;
        target.execute("COMMIT");
    } catch (const SqliteError&) {
        sqlite3_exec(target.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return result;
}

}  // namespace vantrel
