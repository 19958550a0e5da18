#include "history/HistoryStore.h"

#include "app/KeptAsideNotice.h"
#include "app/Logger.h"
#include "app/StorageFailureNotice.h"
#include "history/HistoryFileInspection.h"
#include "history/HistoryRecovery.h"
#include "history/HistorySearchIndex.h"
#include "history/HistorySearchPattern.h"
#include "history/HistoryTimestamp.h"
#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "text/Unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS \"history_entries\" ("
    "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "\"original_text\" TEXT NOT NULL, "
    "\"processed_text\" TEXT, "
    "\"timestamp\" TEXT NOT NULL, "
    "\"duration\" REAL, "
    "\"model\" TEXT, "
    "\"audio_path\" TEXT, "
    "\"is_saved\" INTEGER NOT NULL DEFAULT 1)";
constexpr const char* kTableInfo = "PRAGMA table_info(history_entries)";
constexpr const char* kAddProviderColumn = "ALTER TABLE history_entries ADD COLUMN polish_provider TEXT";
constexpr const char* kTimestampIndex =
    "CREATE INDEX IF NOT EXISTS idx_history_timestamp ON history_entries(timestamp DESC)";
constexpr const char* kProviderIndex =
    "CREATE INDEX IF NOT EXISTS idx_history_polish_provider ON history_entries(polish_provider)";
constexpr const char* kInsert =
    "INSERT INTO history_entries (original_text, processed_text, timestamp, duration, model, audio_path, "
    "is_saved, polish_provider) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUpdateProcessed = "UPDATE history_entries SET processed_text = ? WHERE id = ?";
constexpr const char* kUpdateOriginal = "UPDATE history_entries SET original_text = ? WHERE id = ?";
constexpr const char* kDeleteOlder = "DELETE FROM history_entries WHERE timestamp < ?";
constexpr const char* kDeleteOldest =
    "DELETE FROM history_entries WHERE id IN (SELECT id FROM history_entries WHERE timestamp < ? ORDER BY timestamp "
    "LIMIT ?)";
constexpr const char* kAudioPathUsed = "SELECT 1 FROM history_entries WHERE audio_path = ? LIMIT 1";
// An entry that waited for the file is the same entry when it has its moment (to the millisecond)
// and its texts: no two dictations share all three.
constexpr const char* kSameEntry =
    "SELECT id FROM history_entries WHERE timestamp = ? AND original_text = ? AND processed_text IS ? LIMIT 1";

// Another process (vantrel-cli, a second instance) may hold the write lock for a moment; waiting
// briefly beats dropping a dictation with "database is locked".
constexpr int kBusyTimeoutMs = 2000;
// A save waits far less: HistoryService tries a locked save again later on its own, and while
// SQLite waits the history queue waits with it, and every view that reads history behind it.
constexpr int kSaveBusyTimeoutMs = 100;
constexpr auto kReadRetryInterval = std::chrono::seconds(30);

// A row the store's own statements could not have written (another program edited the file).
class UnreadableRow : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Another connection holds the file: a later try can get past it.
bool isLocked(const SqliteError& e) { return e.primaryCode() == SQLITE_BUSY || e.primaryCode() == SQLITE_LOCKED; }

// No room to make the archive's folder or file: a later try gets through once space is freed.
bool isOutOfSpace(const std::error_code& error) {
    return error == std::errc::no_space_on_device || error == std::error_condition(EDQUOT, std::generic_category());
}

void logSetupFailure(const std::string& description) {
    Logger::error("Failed to initialize history database: " + description);
}

// A new archive, made private to the user before anything is written to it. Only the own place
// gets its folders made: a folder missing from a path the user named is a mistyped path. False
// when another process made the file first.
bool createArchiveFile(const fs::path& file, bool makeFolders) {
    std::error_code ec;
    if (makeFolders) {
        if (!platform::createPrivateFolders(file.parent_path(), ec))
            throw std::system_error(ec, "cannot create the folder " + file.parent_path().string());
    } else if (!fs::is_directory(file.parent_path(), ec)) {
        throw std::runtime_error("its folder " + file.parent_path().string() + " does not exist");
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw std::system_error(errno, std::generic_category(), "cannot create " + file.string());
    }
    ::close(fd);
    return true;
}

// The archive holds everything the user dictated: the file is private to them, and SQLite gives
// its -wal and -shm files the file's mode. False when the file may only be read here.
bool makePrivate(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if ((error == EACCES || error == EROFS || error == EPERM) && ::access(file.c_str(), R_OK) == 0) return false;
        throw std::runtime_error(std::strerror(error));
    }
    struct stat st {};
    // Looked at before: only a file swapped in since then can fail this.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) ::fchmod(fd, 0600);
    ::close(fd);
    if (!regular) throw std::runtime_error("it is not a regular file");
    return true;
}

// Pages damaged inside an otherwise valid file read as empty or half tables, and every write
// fails, without any error at open: look for them once at setup.
// An archive with no entries gets its index at once: there is nothing to read.
bool isEmpty(const SqliteDatabase& db) {
    auto any = db.prepare("SELECT 1 FROM history_entries LIMIT 1");
    return !any.step();
}

void checkIntegrity(const SqliteDatabase& db) {
    auto check = db.prepare("PRAGMA quick_check(1)");
    if (!check.step() || check.textAt(0) == "ok") return;
    std::string finding = check.textAt(0);
    std::replace(finding.begin(), finding.end(), '\n', ' ');  // one log line
    throw SqliteError(SQLITE_CORRUPT, "integrity check failed: " + finding);
}

// Sets the connection's wait for another program's lock for one statement, then puts it back.
class BusyWait {
public:
    BusyWait(const SqliteDatabase& db, int ms) : db_(db) { sqlite3_busy_timeout(db_.handle(), ms); }
    ~BusyWait() {
        if (db_) sqlite3_busy_timeout(db_.handle(), kBusyTimeoutMs);
    }
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

private:
    const SqliteDatabase& db_;
};

std::string asideSuffix() {
    const std::time_t t = std::chrono::system_clock::to_time_t(platform::Platform::clock().wallNow());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, ".unreadable-%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Column positions of a SELECT * row, looked up by name so the read does not depend on the order
// in which columns were added to an older file.
struct EntryColumns {
    int id = -1, originalText = -1, processedText = -1, timestamp = -1, duration = -1, model = -1, audioPath = -1,
        isSaved = -1, polishProvider = -1;

    explicit EntryColumns(const SqliteStatement& statement) {
        const std::array<std::pair<std::string_view, int*>, 9> names{{
            {"id", &id},
            {"original_text", &originalText},
            {"processed_text", &processedText},
            {"timestamp", &timestamp},
            {"duration", &duration},
            {"model", &model},
            {"audio_path", &audioPath},
            {"is_saved", &isSaved},
            {"polish_provider", &polishProvider},
        }};
        for (int c = 0; c < statement.columnCount(); ++c)
            for (const auto& [name, slot] : names)
                if (statement.columnName(c) == name) *slot = c;
        for (const auto& [name, slot] : names)
            if (*slot < 0) throw UnreadableRow("no such column: " + std::string(name));
    }

    HistoryEntry read(const SqliteStatement& row) const {
        HistoryEntry entry;
        entry.id = row.int64At(id);
        if (row.isNull(originalText))
            throw UnreadableRow("history entry " + std::to_string(entry.id) + " has no original text");
        entry.originalText = row.textAt(originalText);
        entry.processedText = row.optionalTextAt(processedText);
        const auto stamp =
            row.isNull(timestamp) ? std::nullopt : HistoryTimestamp::fromStoredText(row.textAt(timestamp));
        if (!stamp) throw UnreadableRow("history entry " + std::to_string(entry.id) + " has an unreadable timestamp");
        entry.timestamp = *stamp;
        entry.duration = row.optionalDoubleAt(duration);
        entry.model = row.optionalTextAt(model);
        entry.audioPath = row.optionalTextAt(audioPath);
        entry.isSaved = row.int64At(isSaved) != 0;
        entry.polishProvider = row.optionalTextAt(polishProvider);
        return entry;
    }
};

}  // namespace

std::optional<fs::path> HistoryStore::defaultDatabaseFile() {
    auto support = platform::Platform::paths().applicationSupport();
    if (!support) return std::nullopt;
    return *support / kFolderName / kFileName;
}

HistoryStore::HistoryStore(std::optional<fs::path> databaseFile, HistoryFileRules rules)
    : file_(std::move(databaseFile)), rules_(rules) {
    if (!file_) {
        Logger::error("Failed to get application support directory");
        return;
    }
    // SQLite reads a name that begins with "file:" as a URI with options of its own; an absolute
    // path never does, so a path from the command line always means that file.
    std::error_code ec;
    if (auto absolute = fs::absolute(*file_, ec); !ec) file_ = absolute;
    ensureOpen(rules_.readOnly ? Use::read : Use::write);
}

bool HistoryStore::ensureOpen(Use use) {
    if (db_) {
        if (!fileReplaced()) return true;
        // The connection still writes to the file it opened, which the path no longer leads to:
        // what it saved now would be gone at the next launch.
        Logger::warning("The history file was replaced while Vantrel ran; using the file now in its place");
        releaseReplacedFile();
        lastSetupAttempt_.reset();
    }
    if (!file_) return false;
    const auto now = platform::Platform::clock().now();
    if (use == Use::read && lastSetupAttempt_ && now - *lastSetupAttempt_ < kReadRetryInterval) return false;
    lastSetupAttempt_ = now;
    std::string failure;
    const SetupOutcome outcome = setUp(*file_, failure, use == Use::save ? kSaveBusyTimeoutMs : kBusyTimeoutMs);
    setupHold_ = outcome == SetupOutcome::locked    ? Hold::locked
                 : outcome == SetupOutcome::noSpace ? Hold::noSpace
                                                    : Hold::none;
    if (outcome == SetupOutcome::ready) {
        lastSetupFailure_.clear();
        return true;
    }
    if (failure != lastSetupFailure_) logSetupFailure(failure);
    lastSetupFailure_ = failure;
    // A cause that lasts (a read-only file system, a folder in the file's place) is told when the
    // archive opens, as a read-only archive is, before any dictation is lost to it; a lock or a
    // full disk keeps entries waiting instead, and a damaged file makes way for a fresh one.
    if (outcome == SetupOutcome::failed && !rules_.readOnly)
        StorageFailureNotice::shared().report(StorageFailureNotice::Store::history, failure);
    // A damaged file makes way for a fresh one holding what could still be read from it.
    return outcome == SetupOutcome::damaged && mayKeepAside() && recover(failure);
}

void HistoryStore::releaseReplacedFile() {
    // The write-ahead log is named after the path, not the file: left as it is, it would be read as
    // the new file's own log and its pages laid over that file. Its entries go into the file they
    // belong to (which another name may still lead to, if it was only moved) and the log is
    // emptied; SQLite's own close does neither for a file that was replaced.
    try {
        auto checkpoint = db_.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
        if (checkpoint.step() && checkpoint.int64At(0) != 0)
            Logger::warning("The replaced history file's log could not be emptied: another program is reading it");
    } catch (const SqliteError& e) {
        if (!readOnly_)
            Logger::warning(std::string("The replaced history file's log could not be emptied: ") + e.what());
    }
    db_.close();
    openedFile_.reset();
}

bool HistoryStore::fileReplaced() const {
    if (!openedFile_) return false;
    struct stat st {};
    // Only a name that leads nowhere counts as gone; a folder that cannot be searched for a
    // moment says nothing about the file.
    if (::lstat(file_->c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return st.st_dev != openedFile_->first || st.st_ino != openedFile_->second;
}

HistoryStore::SetupOutcome HistoryStore::setUp(const fs::path& file, std::string& failure, int busyTimeoutMs) {
    using Mode = SqliteDatabase::Mode;
    try {
        Mode mode = prepareFile(file, busyTimeoutMs);
        for (;;) {
            try {
                db_ = SqliteDatabase::open(file, mode);
                const BusyWait wait(db_, busyTimeoutMs);
                // No integrity check and no index build here: both read the whole archive, and an
                // open must cost the same with years of history as with none. Damage is found by
                // the statement that meets it and by the check after launch; the index is built in
                // steps after launch, and until then searches read every entry.
                if (mode == Mode::readWrite) {
                    db_.execute("PRAGMA journal_mode = WAL");
                    if (createSchema()) Logger::info("Migrated history database: added polish_provider column");
                    searchIndexed_ =
                        HistorySearchIndex::isReady(db_) || (isEmpty(db_) && HistorySearchIndex::ensure(db_));
                    Logger::info("History database initialized");
                } else {
                    // Opening reads nothing: a folder that refuses the journal files a read needs
                    // shows only at the first read, which must happen here to reach the next mode.
                    db_.execute("SELECT 1 FROM sqlite_master LIMIT 1");
                    searchIndexed_ = HistorySearchIndex::isReady(db_);
                    if (!rules_.readOnly) {
                        Logger::warning("History database opened read-only: new entries cannot be saved");
                        StorageFailureNotice::shared().report(StorageFailureNotice::Store::historyReadOnly,
                                                              file.parent_path().string());
                    }
                }
                readOnly_ = mode != Mode::readWrite;
                struct stat st {};
                if (::lstat(file.c_str(), &st) == 0) openedFile_ = std::pair{st.st_dev, st.st_ino};
                return SetupOutcome::ready;
            } catch (const SqliteError& e) {
                db_.close();
                // Readable but not writable here: reading still shows the user their history.
                if (!e.isAccessError() || mode == Mode::readOnlyImmutable) throw;
                mode = mode == Mode::readWrite ? Mode::readOnly : Mode::readOnlyImmutable;
            }
        }
    } catch (const SqliteError& e) {
        db_.close();
        failure = e.what();
        return e.isUnreadableDatabase() ? SetupOutcome::damaged
               : isLocked(e)            ? SetupOutcome::locked
               : outOfSpace(e, file)    ? SetupOutcome::noSpace
                                        : SetupOutcome::failed;
    } catch (const std::system_error& e) {
        db_.close();
        failure = e.what();
        return isOutOfSpace(e.code()) ? SetupOutcome::noSpace : SetupOutcome::failed;
    } catch (const std::exception& e) {
        db_.close();
        failure = e.what();
    }
    return SetupOutcome::failed;
}

SqliteDatabase::Mode HistoryStore::prepareFile(const fs::path& file, int busyTimeoutMs) {
    using Kind = HistoryFileInspection::Kind;
    for (int attempt = 0;; ++attempt) {
        const auto found = inspectHistoryFile(file, std::chrono::milliseconds{busyTimeoutMs});
        switch (found.kind) {
            case Kind::missing:
                if (rules_.readOnly) throw std::runtime_error(found.reason);
                if (createArchiveFile(file, rules_.ownPlace)) return SqliteDatabase::Mode::readWrite;
                // Made by another process meanwhile: looked at again.
                if (attempt > 0) throw std::runtime_error("another program keeps making and removing a file there");
                continue;
            case Kind::notADatabase:
                // A damaged archive: kept aside for a fresh one where that is allowed, left alone
                // everywhere else.
                throw SqliteError(SQLITE_NOTADB, found.reason);
            case Kind::archiveAndMore:
                if (!rules_.ownPlace) throw std::runtime_error(found.reason);
                break;
            case Kind::empty:
                if (rules_.readOnly) throw std::runtime_error("it holds no history yet");
                break;
            // Another program's database is nobody's damaged archive: it stays where it is, as it is.
            case Kind::otherDatabase:
            case Kind::notAFile:
            case Kind::unknown: throw std::runtime_error(found.reason);
            case Kind::noSpace:
                throw std::system_error(std::make_error_code(std::errc::no_space_on_device), found.reason);
            // Another writer of the archive (a second Vantrel, vantrel-cli) in the middle of its
            // own setup or save: the entry waits for it as for a lock met later.
            case Kind::locked: throw SqliteError(SQLITE_BUSY, found.reason);
            case Kind::archive: break;
        }
        if (rules_.readOnly) return SqliteDatabase::Mode::readOnlyInPlace;
        return makePrivate(file) ? SqliteDatabase::Mode::readWrite : SqliteDatabase::Mode::readOnly;
    }
}

bool HistoryStore::recover(const std::string& reason) {
    db_.close();
    if (!keepAside(*file_)) return false;
    std::string failure;
    if (setUp(*file_, failure, kBusyTimeoutMs) != SetupOutcome::ready) {
        logSetupFailure(failure);
        return false;
    }
    const HistoryRecoveryResult rows = readOnly_ ? HistoryRecoveryResult{} : recoverHistoryRows(*keptAside_, db_);
    std::string recovered;
    if (rows.recovered + rows.lost > 0)
        recovered = "; " + std::to_string(rows.recovered) + " entries recovered into a fresh database" +
                    (rows.lost > 0 ? ", " + std::to_string(rows.lost) + " could not be read" : "");
    Logger::warning("Unreadable history database kept aside as " + keptAside_->filename().string() + " (" + reason +
                    ")" + recovered);
    // Otherwise history just looks emptier than the user left it.
    std::string kept = rows.recovered > 0
                           ? "The " + std::to_string(rows.recovered) +
                                 " entries that could still be read are in your history" +
                                 (rows.lost > 0 ? "; " + std::to_string(rows.lost) + " could not be read." : ".")
                           : "No entry could be read from it, so history starts empty.";
    KeptAsideNotice::shared().report(KeptAsideNotice::Kind::history,
                                     "Vantrel's history file was damaged (" + reason + "). " + kept +
                                         " The damaged file is kept as " + keptAside_->string() + ".");
    return true;
}

bool HistoryStore::verifyIntegrity() {
    if (!ensureOpen(Use::read)) return false;
    try {
        checkIntegrity(db_);
        return true;
    } catch (const SqliteError& e) {
        if (!e.isUnreadableDatabase() || !mayKeepAside()) {
            Logger::warning(std::string("History integrity check could not run: ") + e.what());
            return false;
        }
        return recover(e.what());
    }
}

std::optional<bool> HistoryStore::buildSearchIndexStep(int rows) {
    if (searchIndexed_) return true;
    if (!ensureOpen(Use::read) || readOnly_) return std::nullopt;
    const auto done = HistorySearchIndex::buildStep(db_, rows);
    if (done && *done) {
        searchIndexed_ = true;
        Logger::info("History search index ready");
    }
    return done;
}

template <typename Work>
auto HistoryStore::recovering(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const SqliteError& e) {
        if (!e.isUnreadableDatabase() || !mayKeepAside() || !recover(e.what())) throw;
    }
    return work();
}

// One transaction: a step that fails takes the earlier ones back with it, so a file the store
// cannot use is left as the store found it.
bool HistoryStore::createSchema() {
    return inTransaction([&] {
        db_.execute(kCreateTable);
        const bool migrated = migrateSchema();
        db_.execute(kTimestampIndex);
        db_.execute(kProviderIndex);
        return migrated;
    });
}

template <typename Work>
auto HistoryStore::inTransaction(Work work) -> decltype(work()) {
    db_.execute("BEGIN IMMEDIATE");
    try {
        auto result = work();
        db_.execute("COMMIT");
        return result;
    } catch (...) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool HistoryStore::migrateSchema() {
    if (!db_) return false;
    {
        auto listing = db_.prepare(kTableInfo);
        while (listing.step())
            if (listing.textAt(1) == "polish_provider") return false;
    }
    db_.execute(kAddProviderColumn);
    return true;
}

bool HistoryStore::keepAside(const fs::path& file) {
    fs::path aside = file;
    aside += asideSuffix();
    for (int n = 2; fs::exists(aside); ++n) {
        aside = file;
        aside += asideSuffix() + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        Logger::error("Failed to keep the unreadable history database aside: " + ec.message());
        return false;
    }
    // The journal files belong to the unreadable file: they travel with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = file, to = aside;
        from += suffix;
        to += suffix;
        if (fs::exists(from, ec)) fs::rename(from, to, ec);
    }
    keptAside_ = aside;
    return true;
}

template <typename Work>
auto HistoryStore::saving(Work work) -> std::optional<decltype(work())> {
    lastInsertHold_ = Hold::none;
    if (!ensureOpen(Use::save)) {
        // Every dictation that is not archived is said, not only the first.
        Logger::error("Failed to save history entry: the history database is not available");
        lastInsertFailure_ = lastSetupFailure_.empty() ? "the history database is not available" : lastSetupFailure_;
        lastInsertHold_ = setupHold_;
        return std::nullopt;
    }
    try {
        const BusyWait wait(db_, kSaveBusyTimeoutMs);
        return recovering(work);
    } catch (const SqliteError& e) {
        Logger::error(std::string("Failed to save history entry: ") + e.what());
        lastInsertFailure_ = e.what();
        lastInsertHold_ = isLocked(e) ? Hold::locked : outOfSpace(e, *file_) ? Hold::noSpace : Hold::none;
        return std::nullopt;
    }
}

std::optional<std::int64_t> HistoryStore::insert(const HistoryEntry& entry) {
    const auto id = saving([&] { return insertRow(entry); });
    if (id) logSaved(*id, entry);
    return id;
}

std::optional<std::vector<std::int64_t>> HistoryStore::insertMissing(const std::vector<HistoryEntry>& entries) {
    std::vector<std::size_t> inserted;  // which entries were not in the archive yet
    auto ids = saving([&] {
        return inTransaction([&] {
            inserted.clear();
            std::vector<std::int64_t> ids;
            auto same = db_.prepare(kSameEntry);
            for (const auto& entry : entries) {
                same.reset();
                same.bind(1, HistoryTimestamp::storedText(entry.timestamp))
                    .bind(2, std::string_view(entry.originalText))
                    .bind(3, entry.processedText);
                if (same.step()) {
                    ids.push_back(same.int64At(0));
                    continue;
                }
                inserted.push_back(ids.size());
                ids.push_back(insertRow(entry));
            }
            return ids;
        });
    });
    // Said once the transaction holds them: a commit the disk refuses saved none of them.
    if (ids)
        for (const auto i : inserted) logSaved((*ids)[i], entries[i]);
    return ids;
}

std::int64_t HistoryStore::insertRow(const HistoryEntry& entry) {
    auto statement = db_.prepare(kInsert);
    statement.bind(1, std::string_view(entry.originalText))
        .bind(2, entry.processedText)
        .bind(3, HistoryTimestamp::storedText(entry.timestamp))
        .bind(4, entry.duration)
        .bind(5, entry.model)
        .bind(6, entry.audioPath)
        .bind(7, std::int64_t{1})
        .bind(8, entry.polishProvider);
    statement.run();
    return db_.lastInsertRowId();
}

void HistoryStore::logSaved(std::int64_t id, const HistoryEntry& entry) {
    // The dictated text never goes to the log: the system log is readable by other users.
    Logger::info("Saved history entry: " + std::to_string(id) + " (" +
                 std::to_string(text::characterCount(entry.originalText)) + " characters)");
}

HistoryQuery HistoryStore::fetchQuery(const HistoryFilter& filter, int limit, platform::WallTime now,
                                      std::size_t maxPatternBytes,
                                      const std::optional<std::vector<std::int64_t>>& searchCandidates) {
    HistoryQuery query{"SELECT * FROM history_entries", {}};
    std::string conditions;
    auto addCondition = [&](const char* condition) {
        conditions += conditions.empty() ? " WHERE " : " AND ";
        conditions += condition;
    };
    if (const auto pattern = HistorySearchPattern::likePattern(filter.searchText, maxPatternBytes)) {
        if (searchCandidates) {
            // Candidates first: the literal condition then reads only the rows the index gave.
            std::string ids = "[";
            for (const auto id : *searchCandidates) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
            addCondition("id IN (SELECT value FROM json_each(?))");
            query.parameters.emplace_back(ids + "]");
        }
        addCondition(
            "((original_text LIKE ? ESCAPE '\\') OR (processed_text LIKE ? ESCAPE '\\') OR "
            "(model LIKE ? ESCAPE '\\'))");
        for (int i = 0; i < 3; ++i) query.parameters.emplace_back(*pattern);
    }
    if (filter.provider) {
        // The same rows as "polish_provider = ?", served by both indexes: the provider index gives
        // the provider's ids, the timestamp index walks them newest first and stops at the limit.
        // Left to itself SQLite reads and sorts every row of the provider (0.2 s for a provider
        // with 35,000 entries); the "+" keeps it on the timestamp index.
        addCondition("+id IN (SELECT id FROM history_entries WHERE polish_provider = ?)");
        query.parameters.emplace_back(*filter.provider);
    }
    if (const auto cutoff = startDate(filter.dateRange, now)) {
        addCondition("timestamp >= ?");
        query.parameters.emplace_back(HistoryTimestamp::storedText(*cutoff));
    }
    // Same-millisecond entries come back latest row first, the same way on every read.
    query.sql += conditions + " ORDER BY timestamp DESC, id DESC LIMIT ?";
    query.parameters.emplace_back(std::int64_t{limit});
    return query;
}

std::vector<HistoryEntry> HistoryStore::fetch(const HistoryFilter& filter, int limit, platform::WallTime now) {
    lastReadFailure_.clear();
    if (limit <= 0) return {};
    if (!ensureOpen(Use::read)) {
        lastReadFailure_ = lastSetupFailure_.empty() ? std::string("the history database is not available")
                                                     : lastSetupFailure_;
        return {};
    }
    const auto maxPattern = static_cast<std::size_t>(db_.limit(SQLITE_LIMIT_LIKE_PATTERN_LENGTH));
    const auto candidates =
        searchIndexed_ ? HistorySearchIndex::candidates(db_, filter.searchText, maxPattern) : std::nullopt;
    const HistoryQuery query = fetchQuery(filter, limit, now, maxPattern, candidates);

    std::vector<HistoryEntry> entries;
    try {
        recovering([&] {
            entries.clear();
            auto statement = db_.prepare(query.sql);
            int index = 0;
            for (const auto& parameter : query.parameters)
                std::visit([&](const auto& value) { statement.bind(++index, value); }, parameter);

            const EntryColumns columns(statement);
            while (statement.step()) entries.push_back(columns.read(statement));
        });
    } catch (const std::exception& e) {
        // What was read before the failure is still true; the rest is reported in the log.
        Logger::error(std::string("Failed to fetch history entries: ") + e.what());
        lastReadFailure_ = e.what();
    }
    return entries;
}

bool HistoryStore::updateText(const char* sql, std::int64_t entryId, const std::string& text, const char* what) {
    if (!ensureOpen(Use::write)) return false;
    try {
        const bool changed = recovering([&] {
            auto statement = db_.prepare(sql);
            statement.bind(1, std::string_view(text)).bind(2, entryId);
            statement.run();
            return db_.changes() > 0;
        });
        Logger::info(std::string("Updated ") + what + " for history entry: " + std::to_string(entryId));
        return changed;
    } catch (const SqliteError& e) {
        Logger::error(std::string("Failed to update ") + what + " for history entry: " + e.what());
        return false;
    }
}

bool HistoryStore::updateProcessedText(std::int64_t entryId, const std::string& text) {
    return updateText(kUpdateProcessed, entryId, text, "processed text");
}

bool HistoryStore::updateOriginalText(std::int64_t entryId, const std::string& text) {
    return updateText(kUpdateOriginal, entryId, text, "original text");
}

std::optional<std::vector<std::string>> HistoryStore::referencedAudioPaths(const std::vector<std::string>& audioPaths) {
    if (audioPaths.empty()) return std::vector<std::string>{};
    if (!ensureOpen(Use::read)) return std::nullopt;
    try {
        return recovering([&] {
            // A handful of leftover files at most: one lookup each.
            std::vector<std::string> referenced;
            auto statement = db_.prepare(kAudioPathUsed);
            for (const auto& path : audioPaths) {
                statement.reset();
                statement.bind(1, path);
                if (statement.step()) referenced.push_back(path);
            }
            return referenced;
        });
    } catch (const std::exception& e) {
        Logger::error(std::string("Failed to read which recordings history entries keep: ") + e.what());
        return std::nullopt;
    }
}

std::optional<int> HistoryStore::deleteSomeEntriesOlderThan(platform::WallTime cutoff, int maxRows) {
    if (maxRows <= 0) return 0;
    if (!ensureOpen(Use::write)) return std::nullopt;
    try {
        return recovering([&] {
            auto statement = db_.prepare(kDeleteOldest);
            statement.bind(1, HistoryTimestamp::storedText(cutoff)).bind(2, std::int64_t{maxRows});
            statement.run();
            return db_.changes();
        });
    } catch (const SqliteError& e) {
        Logger::error(std::string("Failed to enforce history retention: ") + e.what());
        return std::nullopt;
    }
}

std::optional<int> HistoryStore::deleteEntriesOlderThan(platform::WallTime cutoff, int days) {
    if (!ensureOpen(Use::write)) return std::nullopt;
    try {
        const int removed = recovering([&] {
            auto statement = db_.prepare(kDeleteOlder);
            statement.bind(1, HistoryTimestamp::storedText(cutoff));
            statement.run();
            return db_.changes();
        });
        if (removed > 0)
            Logger::info("Retention: removed " + std::to_string(removed) + " entries older than " +
                         std::to_string(days) + " days");
        return removed;
    } catch (const SqliteError& e) {
        Logger::error(std::string("Failed to enforce history retention: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace vantrel
