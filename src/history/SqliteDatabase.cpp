/*
 * Opens connections to a SQLite file in one of several modes and runs prepared statements on them,
 * turning each failed open, prepare, bind or step into a thrown SqliteError. A caller opens a
 * connection, prepares a statement, binds its parameters, steps it and reads the columns of the
 * current row. A statement keeps a pointer to the connection object that made it and reports its
 * failures through that object's fail(). The connection object must therefore stay in place,
 * neither moved nor destroyed, while its statements are in use.
 */
#include "history/SqliteDatabase.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>

namespace vantrel {

namespace {

// file: URI of an absolute path, every byte outside the unreserved set percent-encoded so that no
// character of the name can read as a URI option.
std::string fileUri(const std::filesystem::path& file, const char* options) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            // The high and low four bits each pick a hex digit: '?' is 0x3F, so 3 and 15 give
            // "%3F".
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?" + options;
}

// Bytes 18 and 19 of the header are 2 in a database that keeps a write-ahead log.
bool isWriteAheadFile(const std::filesystem::path& file) {
    unsigned char versions[2] = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A file shorter than 20 bytes gives a short read and counts as having no write-ahead log.
    const bool read = ::pread(fd, versions, sizeof versions, 18) == static_cast<ssize_t>(sizeof versions);
    ::close(fd);
    return read && versions[0] == 2 && versions[1] == 2;
}

}  // namespace

bool outOfSpace(const SqliteError& e, const std::filesystem::path& file) {
    if (e.isOutOfSpace()) return true;
    if (e.primaryCode() != SQLITE_IOERR) return false;
    struct statvfs room {};
    if (::statvfs(file.parent_path().c_str(), &room) == 0 && room.f_bavail == 0) return true;
    rlimit limit{};
    // Any finite limit counts as the cause here; the file's size is not compared with it.
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

SqliteDatabase SqliteDatabase::open(const std::filesystem::path& file, Mode mode) {
    sqlite3* db = nullptr;
    std::string name = file.string();
    int flags = SQLITE_OPEN_NOFOLLOW;
    if (mode == Mode::readOnlyInPlace) {
        std::error_code ec;
        // A check that fails counts as a log being present: immutable mode ignores the log, so it
        // is chosen only when the log is known to be missing.
        const bool logBeside = std::filesystem::exists(file.string() + "-wal", ec) || ec;
        // The mode is settled here, so the switch below never meets readOnlyInPlace.
        mode = isWriteAheadFile(file) && !logBeside ? Mode::readOnlyImmutable : Mode::readOnly;
    }
    switch (mode) {
        case Mode::readWrite: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case Mode::readOnly:
        case Mode::readOnlyInPlace: flags |= SQLITE_OPEN_READONLY; break;
        case Mode::readOnlyImmutable:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            name = fileUri(file, "immutable=1");
            break;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    SqliteDatabase result(db);  // closes the handle SQLite allocates even when opening fails
    if (rc != SQLITE_OK) {
        // The handle is null when SQLite could not allocate one. The text is copied because
        // unwinding closes the connection that owns it.
        const std::string description = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        throw SqliteError(rc, description);
    }
    // Extended codes let callers tell a damaged file from a busy or missing one.
    sqlite3_extended_result_codes(db, 1);
    return result;
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

void SqliteDatabase::close() {
    // With statements still unfinalised, the v2 call defers the real close until the last of them
    // goes.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Call this straight after the failing call: SQLite's message and system error describe the
// connection's latest failure, and another call may replace them.
void SqliteDatabase::fail(int code) const { throw SqliteError(code, sqlite3_errmsg(db_), sqlite3_system_errno(db_)); }

SqliteStatement SqliteDatabase::prepare(std::string_view sql) const {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in the text is compiled; with no tail pointer, anything after it is
    // ignored unnoticed.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    return SqliteStatement(*this, stmt);
}

void SqliteDatabase::execute(std::string_view sql) const {
    auto statement = prepare(sql);
    while (statement.step()) {}
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK) db_->fail(rc);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    // A missing text is stored as NULL, while an empty one stays an empty text.
    if (!text) {
        check(sqlite3_bind_null(stmt_, index));
        return *this;
    }
    return bind(index, std::string_view(*text));
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::optional<double> value) {
    check(value ? sqlite3_bind_double(stmt_, index, *value) : sqlite3_bind_null(stmt_, index));
    return *this;
}

SqliteStatement& SqliteStatement::bindColumn(int index, const SqliteStatement& from, int column) {
    // `from` must be standing on a row; SQLite copies the value, so it may step on afterwards.
    check(sqlite3_bind_value(stmt_, index, sqlite3_column_value(from.stmt_, column)));
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // A busy database lands here too, so callers see it as an exception and not as the end of the
    // rows.
    db_->fail(rc);
}

void SqliteStatement::run() {
    while (step()) {}
}

std::string_view SqliteStatement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? std::string_view(name) : std::string_view();
}

std::string SqliteStatement::textAt(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    // The byte count is asked for after the text, since fetching the text may convert the value
    // and change its size. Using the count keeps any zero bytes inside the text.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> SqliteStatement::optionalTextAt(int column) const {
    if (isNull(column)) return std::nullopt;
    return textAt(column);
}

std::optional<double> SqliteStatement::optionalDoubleAt(int column) const {
    // SQLite reads NULL as 0.0, so without this test a missing number would pass for a real zero.
    if (isNull(column)) return std::nullopt;
    return doubleAt(column);
}

}  // namespace vantrel
