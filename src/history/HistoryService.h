#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryFileRules.h"
#include "history/HistoryFilter.h"
#include "platform/DispatchQueue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class HistoryStore;
class PendingHistoryFile;

// The archive of past dictations. Every operation runs synchronously on the serial queue
// "com.vantrel.history" and returns when its statement has finished, so it may be called from any
// thread. Called from a task already running on that queue it runs inline instead of waiting for
// itself. Failures are logged, never raised: callers see a missing row id, an empty list or false.
class HistoryService {
public:
    using HistoryFilter = vantrel::HistoryFilter;
    using HistoryDateRange = vantrel::HistoryDateRange;

    static constexpr std::string_view kQueueLabel = "com.vantrel.history";

    // The process's archive at the default location, set up on the first caller's thread.
    static HistoryService& shared();
    // The application's composition root installs the archive it opened.
    static void installShared(std::shared_ptr<HistoryService> service);

    // An archive at the default location (<Application Support>/Vantrel/history.sqlite).
    HistoryService();
    // An archive in `databaseFile` (tests, vantrel-cli --db, the benchmark), used under `rules`;
    // nothing stands for a missing Application Support folder: logged, and the archive is
    // unavailable.
    explicit HistoryService(std::optional<std::filesystem::path> databaseFile, HistoryFileRules rules = {});
    ~HistoryService();
    HistoryService(const HistoryService&) = delete;
    HistoryService& operator=(const HistoryService&) = delete;

    // Saves one entry stamped with the current time. The new row id, or nothing. A file another
    // process holds locked (a write transaction of vantrel-cli, a second Vantrel, an SQLite browser)
    // does not lose the entry: it waits in a private file beside the archive (PendingHistoryFile)
    // and is written, with its first time and in its order, at the next chance: a try on the history
    // queue (every kLockedRetryInterval, then every kLockedSlowRetryInterval once kLockedRetryAttempts
    // tries have failed and the user has been told), the next save, or the next launch of any process
    // that saves to this archive. The caller and the main thread never wait for that. A try waits
    // only a moment for the lock itself, since views that read history run behind it on the same
    // queue. A disk with no room left keeps the entry out the same way, and is told at once; when
    // the list beside the archive cannot be written either, the entries wait in memory, and a quit
    // before the disk has room again loses them (the notice says so). A row that cannot be
    // written at all is told.
    std::optional<std::int64_t> saveEntry(const std::string& originalText,
                                          const std::optional<std::string>& processedText = std::nullopt,
                                          std::optional<double> duration = std::nullopt,
                                          const std::optional<std::string>& model = std::nullopt,
                                          const std::optional<std::string>& audioPath = std::nullopt,
                                          const std::optional<std::string>& polishProvider = std::nullopt);
    struct SaveResult {
        std::optional<std::int64_t> id;
        bool pending = false;  // not written yet: kept beside the archive until the file can be written
    };
    // The same for an entry made by the caller (its id and timestamp are set here).
    SaveResult save(HistoryEntry entry);
    // Where entries wait while the file is locked or the disk full; nothing without an archive file.
    std::optional<std::filesystem::path> pendingFile() const;

    // For a lock and a full disk alike.
    static constexpr double kLockedRetryInterval = 1.0;  // seconds between the first tries
    static constexpr int kLockedRetryAttempts = 20;
    static constexpr double kLockedSlowRetryInterval = 5.0;
    // Called on the history queue when entries that waited for the file are written, once their
    // callers have moved on: whoever shows the newest entries reads them again. Set once, before
    // the first save.
    void setLateSaveObserver(std::function<void()> observer) { lateSaveObserver_ = std::move(observer); }

    // At quit (and when the service goes): entries that wait in memory, since their list could not
    // be written beside the archive either (a full disk), get a last try at both, so none is lost
    // that either can take by now; those neither can take are logged as lost.
    void keepWaitingEntries();

    // The newest entries matching `filter`, newest first, at most `limit` (none for a limit below 1).
    std::vector<HistoryEntry> fetchEntries(const HistoryFilter& filter, int limit);
    // The same read, with why it stopped short: for a caller that must not take an archive it
    // cannot read for one without matches (the command line's listing).
    struct ReadResult {
        std::vector<HistoryEntry> entries;  // what was read, newest first
        std::string failure;                // in words fit for the user; empty when the read was whole
    };
    ReadResult readEntries(const HistoryFilter& filter, int limit);
    // The same read queued behind whatever the history queue runs; `done` gets the entries on that
    // queue. Returns at once: for the main thread, which must never wait on the queue's work.
    void fetchEntriesInBackground(const HistoryFilter& filter, int limit,
                                  std::function<void(std::vector<HistoryEntry>)> done);

    // Corrections from the History page. True when the entry exists and was changed, so the page
    // can tell the user the truth.
    bool updateProcessedText(std::int64_t entryId, const std::string& text);
    bool updateOriginalText(std::int64_t entryId, const std::string& text);

    // Deletes the entries older than `days` calendar days; nothing, 0 or a negative number keeps
    // everything. Run once per launch with the retention setting.
    void enforceRetention(std::optional<int> days);
    // The same, queued, and only once maintainInBackground() has started (after the first
    // window): deleting years of entries competes with the launch for the processor and the disk,
    // and runs in steps of kRetentionStepRows so that reads and saves (the status menu's recent
    // entries, a dictation's row) wait for one step at most. Returns at once.
    void enforceRetentionInBackground(std::optional<int> days);
    static constexpr int kRetentionStepRows = 500;

    // After the first window: the entries an earlier run left waiting for the file, the retention
    // the launch asked for, the integrity check of the whole archive, then the search index build in
    // steps, each a task of its own on the queue so saves and reads run between them. Returns at once.
    void maintainInBackground();

    // Those of `audioPaths` an entry points to; nothing when the archive cannot tell.
    std::optional<std::vector<std::string>> referencedAudioPaths(const std::vector<std::string>& audioPaths);

    // False when the database could not be set up; every operation then does nothing.
    bool isAvailable() const;
    // Not available only because another program holds the file locked: a save is kept pending.
    bool isLockedOut() const;
    // Why the database could not be set up, in words fit for the user; empty when it is available.
    std::string unavailableReason() const;
    platform::DispatchQueue& dbQueue() const { return *dbQueue_; }

private:
    // On the history queue.
    SaveResult saveOnQueue(const HistoryEntry& entry);
    bool hasPending() const;
    // Writes every waiting entry, then `added`, in one transaction; whatever the archive does not
    // take waits (in the pending file, or in memory when that cannot be written) and the next try
    // is queued while the file stays locked. With `tryArchive` false, `added` only joins the list.
    SaveResult writePending(std::optional<HistoryEntry> added, bool tryArchive);
    void scheduleRetry();
    void reportLost();
    void buildSearchIndexStep();
    // Deletes one step of the entries before `cutoff` and queues the next, then `then`.
    void retentionStep(platform::WallTime cutoff, int days, int removedSoFar, std::function<void()> then);
    void queueRetention(std::optional<int> days, std::function<void()> then);

    std::mutex maintenanceMutex_;
    bool maintenanceStarted_ = false;
    std::optional<int> pendingRetention_;

    platform::DispatchQueueRef dbQueue_;
    std::unique_ptr<HistoryStore> store_;
    std::unique_ptr<PendingHistoryFile> pending_;
    std::vector<HistoryEntry> unfiled_;  // waiting entries the pending file could not take
    bool retryScheduled_ = false;
    int heldTries_ = 0;  // tries in a row that met a lock or a full disk
    // Queued work checks this first, so it never reaches a destroyed service.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::function<void()> lateSaveObserver_;
};

}  // namespace vantrel
