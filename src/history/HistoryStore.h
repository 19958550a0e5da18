#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryFileRules.h"
#include "history/HistoryFilter.h"
#include "history/HistorySearchIndex.h"
#include "history/SqliteDatabase.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel {

// The statement a read runs and its parameters in order (texts and one integer, the limit).
struct HistoryQuery {
    std::string sql;
    std::vector<std::variant<std::string, std::int64_t>> parameters;
};

// The archive's SQLite database, worked on the calling thread. HistoryService owns the one
// instance of the application and runs every call on its serial queue; tests, the command-line
// tool and the benchmark use a store directly on a file of their own.
//
// The store is either available (set up completely) or not: a setup that fails at any step logs
// and leaves no connection; the next call tries the setup again (another program may have held
// the file only for a while), and a save that still finds no database says so in the log.
// A file that is not a readable database, or whose pages are damaged (found by any statement or by
// verifyIntegrity, which the application runs after launch), is renamed aside, never written over; a fresh one takes its
// place with every row that could still be read from the damaged one; that is only ever done in
// Vantrel's own place (see HistoryFileRules): another program's file, a folder, a FIFO or a device
// are never changed. A symbolic link in the database's place is refused. A database the user may
// read but not write is opened read-only.
// A file moved, deleted or written over in the database's place while the store runs is noticed at
// the next call, which opens (or makes, or keeps aside) the file now at the path before it runs.
class HistoryStore {
public:
    static constexpr const char* kFolderName = platform::kVantrelFolderName;
    static constexpr const char* kFileName = "history.sqlite";

    // <Application Support>/Vantrel/history.sqlite, or nothing when there is no such folder.
    static std::optional<std::filesystem::path> defaultDatabaseFile();

    // Sets the database up at `databaseFile` (creating the file, 0600, and in the own place its
    // folder); with no file it logs that there is no Application Support folder and stays
    // unavailable.
    explicit HistoryStore(std::optional<std::filesystem::path> databaseFile, HistoryFileRules rules = {});
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    bool isAvailable() const { return static_cast<bool>(db_); }
    // Not set up only because another connection held the file locked: a save then waits for it.
    bool isLockedOut() const { return !db_ && setupHold_ == Hold::locked; }
    bool isReadOnly() const { return db_ && readOnly_; }
    const std::optional<std::filesystem::path>& databaseFile() const { return file_; }
    // Where an unreadable file found at setup was moved, if that happened.
    const std::optional<std::filesystem::path>& keptAsideFile() const { return keptAside_; }
    // Why the last setup failed, in words fit for the user; empty once it succeeded.
    std::string setupFailure() const { return db_ ? std::string() : lastSetupFailure_; }

    // Inserts `entry` (its id is ignored; is_saved is stored as true). The new row id, or nothing;
    // then lastInsertFailure() says why, in words fit for the user (never the dictated text).
    std::optional<std::int64_t> insert(const HistoryEntry& entry);
    const std::string& lastInsertFailure() const { return lastInsertFailure_; }
    // What kept the last failed insert out, when a later try can get past it: another connection
    // holding the file locked, or a disk with no room left until the user frees some. Every other
    // failure stays until someone mends the file or its folder.
    enum class Hold { none, locked, noSpace };
    Hold lastInsertHold() const { return lastInsertHold_; }
    // Writes those of `entries` the archive does not hold yet, in their order and in one
    // transaction, so a list that waited for a lock is written whole or not at all, and a list
    // written once already (by another process, or before a crash) adds nothing. Each entry's row
    // id, or nothing, with the failure told as for insert().
    std::optional<std::vector<std::int64_t>> insertMissing(const std::vector<HistoryEntry>& entries);
    // The newest entries matching `filter`, newest first (ties: the later row first), at most
    // `limit`; `now` anchors the date range.
    std::vector<HistoryEntry> fetch(const HistoryFilter& filter, int limit, platform::WallTime now);
    // Why the last fetch() stopped short (the archive could not be opened, or a page of it could not
    // be read), in words fit for the user; empty when it read every row it was asked for. An empty
    // list alone cannot tell an archive without matches from one that cannot be read.
    const std::string& lastReadFailure() const { return lastReadFailure_; }
    // The statement fetch() runs; `maxPatternBytes` is SQLite's LIKE pattern limit. With
    // `searchCandidates` (from the search index) the literal search condition reads only those
    // rows; fetch() passes them when the index narrows the search down.
    static HistoryQuery fetchQuery(const HistoryFilter& filter, int limit, platform::WallTime now,
                                   std::size_t maxPatternBytes,
                                   const std::optional<std::vector<std::int64_t>>& searchCandidates = std::nullopt);
    // True when a row with that id was changed.
    bool updateProcessedText(std::int64_t entryId, const std::string& text);
    bool updateOriginalText(std::int64_t entryId, const std::string& text);
    // Reads every page of the archive (quick_check); damage is handled as when a statement meets
    // it. False when the archive is unavailable or could not be recovered. Seconds on a large
    // archive: never at open, never on the main thread.
    bool verifyIntegrity();
    // One step of the search index build (see HistorySearchIndex): true once the index is whole
    // and searches use it, false while rows remain, nothing when it cannot be built here.
    std::optional<bool> buildSearchIndexStep(int rows = HistorySearchIndex::kBuildStepRows);
    bool isSearchIndexed() const { return searchIndexed_; }

    // Deletes the entries saved before `cutoff`; `days` is only for the log line. The number of
    // rows deleted, or nothing when there is no database or the delete failed.
    std::optional<int> deleteEntriesOlderThan(platform::WallTime cutoff, int days);
    // The same for at most `maxRows` of them (the oldest first), logging only a failure: a large
    // delete in steps leaves the queue to other work between them.
    std::optional<int> deleteSomeEntriesOlderThan(platform::WallTime cutoff, int maxRows);

    // Those of `audioPaths` that an entry points to, or nothing when the archive cannot tell
    // (unavailable, or the read failed): a sweep of recordings then keeps them all.
    std::optional<std::vector<std::string>> referencedAudioPaths(const std::vector<std::string>& audioPaths);

private:
    enum class SetupOutcome { ready, damaged, locked, noSpace, failed };

    // Sets up the database unless it is open already; false when it stays unavailable. A save
    // always tries again; a read only once per kReadRetryInterval, since a setup that waits for
    // another program's lock would hold up every view that lists the history. A save's setup waits
    // for such a lock no longer than its statement would: the entry waits beside the archive.
    enum class Use { read, write, save };
    bool ensureOpen(Use use);
    // Whether the path now names another file than the one the connection opened, or none; one
    // lstat, so every use can afford it.
    bool fileReplaced() const;
    void releaseReplacedFile();
    SetupOutcome setUp(const std::filesystem::path& file, std::string& failure, int busyTimeoutMs);
    // Looks at what the path holds and makes it ready for SQLite under the rules; the mode to
    // open it in. Throws std::runtime_error, or SqliteError(SQLITE_NOTADB) for a file that may be
    // kept aside.
    SqliteDatabase::Mode prepareFile(const std::filesystem::path& file, int busyTimeoutMs);
    bool mayKeepAside() const { return rules_.ownPlace && !rules_.readOnly; }
    // Keeps the damaged file aside and starts a fresh one with the rows that can still be read.
    bool recover(const std::string& reason);
    // Runs `work`; when it finds the database damaged, recovers and runs it once more.
    template <typename Work>
    auto recovering(Work work) -> decltype(work());
    // Opens the archive for a save and runs `work`, logging and recording a failure.
    template <typename Work>
    auto saving(Work work) -> std::optional<decltype(work())>;
    template <typename Work>
    auto inTransaction(Work work) -> decltype(work());
    // Both true when the provider column had to be added.
    bool createSchema();
    bool migrateSchema();
    bool keepAside(const std::filesystem::path& file);
    std::int64_t insertRow(const HistoryEntry& entry);
    static void logSaved(std::int64_t id, const HistoryEntry& entry);
    bool updateText(const char* sql, std::int64_t entryId, const std::string& text, const char* what);

    std::optional<std::filesystem::path> file_;
    HistoryFileRules rules_;
    std::string lastInsertFailure_;
    std::string lastReadFailure_;
    Hold lastInsertHold_ = Hold::none;
    Hold setupHold_ = Hold::none;  // what the last setup met, when a later one can get past it
    std::optional<std::filesystem::path> keptAside_;
    SqliteDatabase db_;
    bool searchIndexed_ = false;
    bool readOnly_ = false;
    std::string lastSetupFailure_;  // a retry that fails the same way is not logged again
    std::optional<platform::MonotonicTime> lastSetupAttempt_;
    // Device and inode of the file the connection opened, to notice another file put in its place.
    std::optional<std::pair<dev_t, ino_t>> openedFile_;
};

}  // namespace vantrel
