#include "history/HistoryStatistics.h"

#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "history/HistoryCalendar.h"
#include "history/HistoryTimestamp.h"
#include "history/SqliteDatabase.h"

#include <sqlite3.h>

namespace vantrel {
namespace {

// One pass over the table for the figures that need every row; the words are counted by our own
// SQL function so no text leaves SQLite. Counting and the earliest date use the timestamp index.
constexpr const char* kScan =
    "SELECT COUNT(*), COALESCE(AVG(duration), 0), COALESCE(MAX(duration), 0), "
    "COALESCE(SUM(vantrel_words(COALESCE(NULLIF(processed_text, ''), original_text))), 0), "
    "COALESCE(SUM(polish_provider IS NULL OR polish_provider = ?1), 0), COALESCE(SUM(polish_provider = ?2), 0), "
    "COALESCE(SUM(polish_provider = ?3), 0), COALESCE(SUM(polish_provider = ?4), 0) FROM history_entries";
constexpr const char* kSince = "SELECT COUNT(*) FROM history_entries WHERE timestamp >= ?1";
constexpr const char* kFirst = "SELECT MIN(timestamp) FROM history_entries";
// The providers the dashboard draws; no provider counts as the built-in one.
constexpr std::array<const char*, 4> kProviders{kRuleBasedProviderId, kSystemModelProviderId, kLocalModelProviderId, kSnippetProviderId};
constexpr const char* kWeek =
    "SELECT COALESCE(SUM(timestamp >= ?1 AND timestamp < ?2), 0), COALESCE(SUM(timestamp >= ?2 AND timestamp < ?3), 0), "
    "COALESCE(SUM(timestamp >= ?3 AND timestamp < ?4), 0), COALESCE(SUM(timestamp >= ?4 AND timestamp < ?5), 0), "
    "COALESCE(SUM(timestamp >= ?5 AND timestamp < ?6), 0), COALESCE(SUM(timestamp >= ?6 AND timestamp < ?7), 0), "
    "COALESCE(SUM(timestamp >= ?7 AND timestamp < ?8), 0) FROM history_entries WHERE timestamp >= ?1 AND timestamp < ?8";

// Local midnight `daysBack` calendar days before today (negative: after).
std::optional<platform::WallTime> dayStart(platform::WallTime now, int daysBack) {
    auto day = HistoryCalendar::subtractingDays(now, daysBack);
    return day ? HistoryCalendar::startOfDay(*day) : std::nullopt;
}

void wordsFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto countWords = reinterpret_cast<HistoryStatistics::WordCounter>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(values[0]));
    sqlite3_result_int64(context, text ? static_cast<sqlite3_int64>(countWords(std::string_view(text, size))) : 0);
}

}  // namespace

std::optional<HistoryStatistics> HistoryStatistics::compute(const std::filesystem::path& databaseFile,
                                                            platform::WallTime now, WordCounter countWords) {
    std::error_code ec;
    if (!std::filesystem::exists(databaseFile, ec)) return std::nullopt;
    try {
        // Read-only and never creating: the archive's own connection stays its only writer.
        sqlite3* handle = nullptr;
        const std::string file = databaseFile.string();
        if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            if (handle) sqlite3_close(handle);
            Logger::error("Statistics: the history database cannot be opened");
            return std::nullopt;
        }
        struct Closer {
            sqlite3* handle;
            ~Closer() { sqlite3_close(handle); }
        } closer{handle};
        sqlite3_busy_timeout(handle, 2000);
        sqlite3_create_function_v2(handle, "vantrel_words", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   reinterpret_cast<void*>(countWords), wordsFunction,
                                   nullptr, nullptr, nullptr);

        auto prepare = [handle](const char* sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(stmt);
                throw std::runtime_error(sqlite3_errmsg(handle));
            }
            return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(stmt, sqlite3_finalize);
        };
        auto bindText = [](sqlite3_stmt* stmt, int index, const std::string& text) {
            sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        };
        auto columnText = [](sqlite3_stmt* stmt, int column) -> std::string_view {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                        : std::string_view();
        };

        HistoryStatistics stats;
        // One snapshot for every figure, so they agree with each other.
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);

        auto scan = prepare(kScan);
        for (int i = 0; i < 4; ++i) bindText(scan.get(), i + 1, kProviders[static_cast<std::size_t>(i)]);
        if (sqlite3_step(scan.get()) == SQLITE_ROW) {
            stats.total = sqlite3_column_int64(scan.get(), 0);
            stats.averageDuration = sqlite3_column_double(scan.get(), 1);
            stats.longestDuration = sqlite3_column_double(scan.get(), 2);
            stats.wordCount = sqlite3_column_int64(scan.get(), 3);
            for (int i = 0; i < 4; ++i)
                if (const auto n = sqlite3_column_int64(scan.get(), 4 + i); n > 0)
                    stats.providerCounts[kProviders[static_cast<std::size_t>(i)]] = n;
        }

        const auto cutoff = HistoryCalendar::subtractingDays(now, 7).value_or(now);
        auto since = prepare(kSince);
        bindText(since.get(), 1, HistoryTimestamp::storedText(cutoff));
        if (sqlite3_step(since.get()) == SQLITE_ROW) stats.lastSevenDays = sqlite3_column_int64(since.get(), 0);

        auto first = prepare(kFirst);
        if (sqlite3_step(first.get()) == SQLITE_ROW && sqlite3_column_type(first.get(), 0) != SQLITE_NULL)
            stats.firstDictation = HistoryTimestamp::fromStoredText(columnText(first.get(), 0));

        // Bounds of the seven days: local midnights, so a day is a calendar day across a clock change.
        std::array<std::optional<platform::WallTime>, 8> bounds;
        for (int i = 0; i < 8; ++i) bounds[static_cast<std::size_t>(i)] = dayStart(now, 6 - i);
        bool boundsKnown = true;
        for (const auto& b : bounds) boundsKnown = boundsKnown && b.has_value();
        for (std::size_t i = 0; i < 7; ++i) stats.week[i].start = bounds[i].value_or(now);
        if (boundsKnown) {
            auto week = prepare(kWeek);
            for (int i = 0; i < 8; ++i) bindText(week.get(), i + 1, HistoryTimestamp::storedText(*bounds[static_cast<std::size_t>(i)]));
            if (sqlite3_step(week.get()) == SQLITE_ROW)
                for (int i = 0; i < 7; ++i) stats.week[static_cast<std::size_t>(i)].count = sqlite3_column_int64(week.get(), i);
        }

        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        return stats;
    } catch (const std::exception& e) {
        Logger::error(std::string("Statistics: the history query failed: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace vantrel
