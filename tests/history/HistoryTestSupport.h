/*
 * Helpers shared by the history tests: they build moments and entries, strip log lines to their
 * messages, pin the time zone and open a second SQLite connection to a database file.
 * ScopedTimeZone changes the whole process's environment, so it has to be created before the code
 * that works out local time and outlive it. RawDatabase turns SQL errors into exceptions, so a bad
 * statement fails the test.
 */
#pragma once

#include "history/HistoryEntry.h"
#include "platform/memory/MemoryPlatform.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

using platform::WallTime;
using namespace std::chrono;

// A UTC moment written as in the tests' tables.
inline WallTime utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return time_point_cast<WallTime::duration>(sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} +
                                               milliseconds{ms});
}

// The provider comes before the processed text, unlike the field order below: draft("a", t,
// "rule_based", "A.") sets polishProvider to "rule_based" and processedText to "A.".
inline HistoryEntry draft(std::string original, WallTime at, std::optional<std::string> provider = std::nullopt,
                          std::optional<std::string> processed = std::nullopt,
                          std::optional<std::string> model = std::nullopt) {
    HistoryEntry e;
    e.originalText = std::move(original);
    e.processedText = std::move(processed);
    e.timestamp = at;
    e.model = std::move(model);
    e.polishProvider = std::move(provider);
    return e;
}

// The messages the store logged, without the time and category prefix.
inline std::vector<std::string> loggedMessages(const platform::memory::MemoryPlatform& p) {
    std::vector<std::string> out;
    for (const auto& l : p.log->lines()) {
        const auto at = l.line.find("][Vantrel] ");
        // The marker is 11 characters long, so the message starts at + 11; a line without it is
        // kept whole.
        out.push_back(at == std::string::npos ? l.line : l.line.substr(at + 11));
    }
    return out;
}

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // Copied before setenv, which may invalidate the pointer getenv returned. An unset TZ
        // stays nullopt, distinct from an empty one, so the destructor can unset it again.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// A plain connection for looking at (or tampering with) a database behind the store's back.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
    // Closing rolls back a transaction still open, so a lock taken with BEGIN EXCLUSIVE through
    // exec ends here.
    ~RawDatabase() { sqlite3_close_v2(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // SQLite keeps the text valid only until the next step or finalize, so it is copied
            // now.
            out.push_back(text ? text : "NULL");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // No row gives an empty string, while a first row holding NULL gives "NULL".
    std::string scalar(const std::string& sql) {
        auto rows = column(sql);
        return rows.empty() ? std::string() : rows.front();
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace vantrel::testing
