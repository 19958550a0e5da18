/*
 * Finds a sqlite3 shell, writes a query's parameters into its SQL, and times that SQL by running
 * the shell as a child process. The timing goes through a script file in the scratch folder, which
 * each call overwrites, and a pipe that carries back the shell's output and errors.
 */
#include "SqliteShellTimer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantrel::bench {
namespace {

// Inside single quotes a shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string sqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::optional<std::filesystem::path> SqliteShellTimer::find() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / "sqlite3";
        // With an error code, a folder that can't be read counts as no match instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::string SqliteShellTimer::inlined(const HistoryQuery& query) {
    std::string out;
    std::size_t next = 0;
    bool inString = false;
    for (char c : query.sql) {
        // A doubled quote inside a literal flips this twice, so the state still holds after it.
        if (c == '\'') inString = !inString;
        // Parameters are used up in order; a question mark inside a literal, or one left when they
        // run out, is copied unchanged.
        if (c == '?' && !inString && next < query.parameters.size()) {
            const auto& p = query.parameters[next++];
            out += std::holds_alternative<std::string>(p) ? sqlLiteral(std::get<std::string>(p))
                                                           : std::to_string(std::get<std::int64_t>(p));
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<double> SqliteShellTimer::secondsPerStatement(const std::filesystem::path& database,
                                                            const std::string& sql, int repeat) const {
    const auto script = scratch_ / "shell-timing.sql";
    {
        // The stream must close before the shell starts, or the script could still be partly in
        // the buffer.
        std::ofstream out(script);
        out << ".timer on\n.output /dev/null\n";
        for (int i = 0; i < repeat; ++i) out << sql << "; ";
        out << "\n";
    }
    const std::string command =
        shellQuoted(shell_.string()) + " -batch " + shellQuoted(database.string()) + " < " + shellQuoted(script.string()) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::optional<double> seconds;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double real = 0;
        // With repeat 4, a reported 0.008 gives 0.002 seconds.
        if (std::sscanf(line, "Run Time: real %lf", &real) == 1) seconds = real / repeat;
        else std::fprintf(stderr, "sqlite3: %s", line);
    }
    if (::pclose(pipe) != 0) return std::nullopt;
    return seconds;
}

}  // namespace vantrel::bench
