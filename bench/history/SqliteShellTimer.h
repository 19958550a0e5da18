#pragma once

#include "history/HistoryStore.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::bench {

// Times SQL in the sqlite3 command-line shell (.timer on) on a database file, as the yardstick
// for the archive's own figures. The shell prints one "Run Time: real ..." line per input line
// with millisecond resolution, so quick statements are repeated on one line and the time divided.
class SqliteShellTimer {
public:
    // The shell on PATH, if any.
    static std::optional<std::filesystem::path> find();

    SqliteShellTimer(std::filesystem::path shell, std::filesystem::path scratchFolder)
        : shell_(std::move(shell)), scratch_(std::move(scratchFolder)) {}

    // Seconds for one run of `sql` (one statement, no trailing semicolon), run `repeat` times on
    // one line; nothing when the shell failed.
    std::optional<double> secondsPerStatement(const std::filesystem::path& database, const std::string& sql,
                                              int repeat) const;

    // The query with its parameters written in as SQL literals (quotes doubled).
    static std::string inlined(const HistoryQuery& query);

private:
    std::filesystem::path shell_;
    std::filesystem::path scratch_;
};

}  // namespace vantrel::bench
