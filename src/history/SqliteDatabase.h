#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// A failed SQLite call: the result code and the connection's description of it, which is what the
// history log lines quote.
class SqliteError : public std::runtime_error {
public:
    // `systemErrno`: the error the operating system gave SQLite's last file operation, if any.
    SqliteError(int code, const std::string& description, int systemErrno = 0)
        : std::runtime_error(description), code_(code), systemErrno_(systemErrno) {}
    int code() const { return code_; }
    // The primary code without the extended bits (SQLITE_CORRUPT for SQLITE_CORRUPT_VTAB...).
    int primaryCode() const { return code_ & 0xff; }
    // The file is no database, or its pages are damaged.
    bool isUnreadableDatabase() const { return primaryCode() == SQLITE_NOTADB || primaryCode() == SQLITE_CORRUPT; }
    // The file can be read but not written here (permissions, a read-only volume, a folder that
    // refuses the journal files).
    bool isAccessError() const {
        const int code = primaryCode();
        return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_AUTH;
    }
    // The disk has no room for what the statement wrote (or the file may not grow any larger): a
    // later try gets through once the user frees some space. SQLite calls a short write "full";
    // a write refused outright is an I/O error, whose system reason it keeps only now and then
    // (see outOfSpace() for the whole answer).
    bool isOutOfSpace() const {
        if (primaryCode() == SQLITE_FULL) return true;
        return primaryCode() == SQLITE_IOERR &&
               (systemErrno_ == ENOSPC || systemErrno_ == EDQUOT || systemErrno_ == EFBIG);
    }

private:
    int code_;
    int systemErrno_;
};

// Whether `e`, met writing the database `file` or the journal files beside it, is for want of
// room: as SQLite says, or an I/O error while the file system has no block left for this user or
// the process may not make files beyond a size (a file size limit).
bool outOfSpace(const SqliteError& e, const std::filesystem::path& file);

class SqliteStatement;

// One open connection. Move-only; closing happens in the destructor, after every statement made
// from it is gone (SqliteStatement finalises itself).
class SqliteDatabase {
public:
    // How a file is opened. A symbolic link is never followed in any mode: the archive is the
    // user's private file, and a link would let its writes land in some other file.
    enum class Mode {
        readWrite,  // creating the file when missing
        readOnly,
        // Read-only, leaving nothing beside the file: a reader of a write-ahead database makes its
        // log and index files when they are missing and leaves them behind. With no log beside
        // it nothing is being written, so the file is read as it stands (readOnlyImmutable).
        readOnlyInPlace,
        // Read-only on a file no process is writing, without the lock files SQLite otherwise needs
        // beside it: a database in a folder the user cannot write to.
        readOnlyImmutable,
    };

    SqliteDatabase() = default;
    // Throws SqliteError.
    static SqliteDatabase open(const std::filesystem::path& file, Mode mode = Mode::readWrite);

    SqliteDatabase(SqliteDatabase&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase() { close(); }

    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    void close();

    // Compiles one statement; throws SqliteError when it does not compile.
    SqliteStatement prepare(std::string_view sql) const;
    // Runs a statement that takes no parameters, stepping through any rows it gives.
    void execute(std::string_view sql) const;

    std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }
    // SQLITE_LIMIT_LIKE_PATTERN_LENGTH and friends, read without changing them.
    int limit(int id) const { return sqlite3_limit(db_, id, -1); }

    [[noreturn]] void fail(int code) const;

private:
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// A prepared statement. Parameters are numbered from 1, result columns from 0, as in SQLite.
// Bound texts are copied by SQLite (SQLITE_TRANSIENT), so callers may pass temporaries.
class SqliteStatement {
public:
    SqliteStatement(const SqliteDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
    SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement() { sqlite3_finalize(stmt_); }

    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const std::optional<std::string>& text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::optional<double> value);
    // The value of `column` of the current row of `from`, whatever its type.
    SqliteStatement& bindColumn(int index, const SqliteStatement& from, int column);

    // True when a row is ready, false when the statement is done; throws SqliteError otherwise.
    bool step();
    // Steps to completion, for statements that give no rows.
    void run();
    // Ready to run again with new parameters.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    int columnCount() const { return sqlite3_column_count(stmt_); }
    std::string_view columnName(int column) const;
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t int64At(int column) const { return sqlite3_column_int64(stmt_, column); }
    double doubleAt(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string textAt(int column) const;
    std::optional<std::string> optionalTextAt(int column) const;
    std::optional<double> optionalDoubleAt(int column) const;

private:
    void check(int rc) const;

    const SqliteDatabase* db_;
    sqlite3_stmt* stmt_;
};

}  // namespace vantrel
