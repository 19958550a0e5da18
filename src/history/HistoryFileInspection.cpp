#include "history/HistoryFileInspection.h"

#include "history/SqliteDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vantrel {
namespace {

using Kind = HistoryFileInspection::Kind;

constexpr std::string_view kEntriesTable = "history_entries";
// Every table the archive keeps: its entries, the search index with the tables SQLite's full-text
// module makes for it, and the index build's progress. Indexes and triggers are told by the table
// they belong to; tables named "sqlite_" are SQLite's own (AUTOINCREMENT's counters, statistics).
constexpr std::array<std::string_view, 7> kArchiveTables{
    kEntriesTable,
    "history_search",
    "history_search_data",
    "history_search_idx",
    "history_search_docsize",
    "history_search_config",
    "history_search_progress",
};

bool isArchiveObject(std::string_view table) {
    if (table.starts_with("sqlite_")) return true;
    for (const auto name : kArchiveTables)
        if (table == name) return true;
    return false;
}

std::string notAFileReason(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link, which Vantrel does not follow";
    const char* what = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "not a regular file";
    return std::string("it is ") + what + ", not a history database";
}

// The first bytes, read without following a link or waiting on a FIFO swapped in meanwhile.
// SQLite reads a file with a foreign header only far enough to fail, but closing that connection
// deletes a -wal file beside it, which may hold the user's last entries: such a file never
// reaches SQLite.
HistoryFileInspection readHeader(const std::filesystem::path& file) {
    static constexpr char kMagic[16] = "SQLite format 3";  // with its terminating zero: 16 bytes
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return {Kind::missing, "there is no history database there"};
        if (error == ELOOP) return {Kind::notAFile, notAFileReason(S_IFLNK)};
        return {Kind::unknown, std::strerror(error)};
    }
    struct stat st {};
    char head[sizeof kMagic] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, head, sizeof head);
    const int error = errno;
    ::close(fd);
    if (!S_ISREG(st.st_mode)) return {Kind::notAFile, notAFileReason(st.st_mode)};
    if (n < 0) return {Kind::unknown, std::strerror(error)};
    if (n == 0) return {Kind::empty, {}};
    if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0)
        return {Kind::notADatabase, sqlite3_errstr(SQLITE_NOTADB)};
    return {Kind::archive, {}};
}

HistoryFileInspection readSchema(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    auto lookAt = [&](SqliteDatabase::Mode mode) {
        const auto db = SqliteDatabase::open(file, mode);
        sqlite3_busy_timeout(db.handle(), static_cast<int>(lockWait.count()));
        auto objects = db.prepare("SELECT type, tbl_name FROM sqlite_master");
        bool entries = false, other = false, any = false;
        while (objects.step()) {
            any = true;
            const std::string table = objects.textAt(1);
            entries = entries || (objects.textAt(0) == "table" && table == kEntriesTable);
            other = other || !isArchiveObject(table);
        }
        if (!any) return HistoryFileInspection{Kind::empty, {}};
        if (!entries)
            return HistoryFileInspection{Kind::otherDatabase,
                                         "it is another program's SQLite database, not a Vantrel history database"};
        if (other)
            return HistoryFileInspection{Kind::archiveAndMore,
                                         "it holds tables or views of another program beside Vantrel's history"};
        return HistoryFileInspection{Kind::archive, {}};
    };
    try {
        try {
            return lookAt(SqliteDatabase::Mode::readOnlyInPlace);
        } catch (const SqliteError& e) {
            // A folder that refuses the files a reader of a write-ahead log needs.
            if (!e.isAccessError()) throw;
            return lookAt(SqliteDatabase::Mode::readOnlyImmutable);
        }
    } catch (const SqliteError& e) {
        return {e.isUnreadableDatabase()                                              ? Kind::notADatabase
                : outOfSpace(e, file)                                                 ? Kind::noSpace
                : e.primaryCode() == SQLITE_BUSY || e.primaryCode() == SQLITE_LOCKED ? Kind::locked
                                                                                      : Kind::unknown,
                e.what()};
    }
}

}  // namespace

HistoryFileInspection inspectHistoryFile(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return {Kind::missing, "there is no history database there"};
        if (errno == ENOTDIR) return {Kind::notAFile, "a part of its folder is not a folder"};
        return {Kind::unknown, std::strerror(errno)};
    }
    if (!S_ISREG(st.st_mode)) return {Kind::notAFile, notAFileReason(st.st_mode)};
    auto header = readHeader(file);
    if (header.kind != Kind::archive) return header;
    return readSchema(file, lockWait);
}

}  // namespace vantrel
