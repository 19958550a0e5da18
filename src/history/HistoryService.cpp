#include "history/HistoryService.h"

#include "app/ServiceWiring.h"

#include "app/Logger.h"
#include "app/StorageFailureNotice.h"
#include "history/HistoryCalendar.h"
#include "history/HistoryStore.h"
#include "history/PendingHistoryFile.h"
#include "platform/Platform.h"

#include <utility>

namespace vantrel {

HistoryService& HistoryService::shared() {
    return *leakedSlot<HistoryService>("HistoryService").get([] { return std::make_shared<HistoryService>(); });
}

void HistoryService::installShared(std::shared_ptr<HistoryService> service) {
    leakedSlot<HistoryService>("HistoryService").install(std::move(service));
}

HistoryService::HistoryService() : HistoryService(HistoryStore::defaultDatabaseFile()) {}

// The setup runs here, on the constructing thread, before any other thread can reach the service.
HistoryService::HistoryService(std::optional<std::filesystem::path> databaseFile, HistoryFileRules rules)
    : dbQueue_(platform::Platform::makeSerialQueue(std::string(kQueueLabel))),
      store_(std::make_unique<HistoryStore>(std::move(databaseFile), rules)) {
    if (store_->databaseFile()) pending_ = std::make_unique<PendingHistoryFile>(*store_->databaseFile());
}

HistoryService::~HistoryService() {
    lifetime_.reset();
    // Queued maintenance that already started finishes before the store goes.
    keepWaitingEntries();
}

void HistoryService::keepWaitingEntries() {
    auto lastTry = [this] {
        if (unfiled_.empty()) return;
        writePending(std::nullopt, true);
        if (!unfiled_.empty())
            Logger::error(
                "History entries lost at quit, neither the history file nor the list beside it could take "
                "them: " +
                std::to_string(unfiled_.size()));
    };
    if (dbQueue_->isCurrent())
        lastTry();
    else
        dbQueue_->sync(lastTry);
}

bool HistoryService::isAvailable() const { return store_->isAvailable(); }

bool HistoryService::isLockedOut() const {
    return dbQueue_->syncResult([this] { return store_->isLockedOut(); });
}

std::string HistoryService::unavailableReason() const {
    return dbQueue_->syncResult([this] { return store_->setupFailure(); });
}

std::optional<std::int64_t> HistoryService::saveEntry(const std::string& originalText,
                                                      const std::optional<std::string>& processedText,
                                                      std::optional<double> duration,
                                                      const std::optional<std::string>& model,
                                                      const std::optional<std::string>& audioPath,
                                                      const std::optional<std::string>& polishProvider) {
    HistoryEntry entry;
    entry.originalText = originalText;
    entry.processedText = processedText;
    entry.duration = duration;
    entry.model = model;
    entry.audioPath = audioPath;
    entry.polishProvider = polishProvider;
    return save(std::move(entry)).id;
}

HistoryService::SaveResult HistoryService::save(HistoryEntry entry) {
    return dbQueue_->syncResult([&] {
        entry.id = 0;
        entry.timestamp = platform::Platform::clock().wallNow();
        return saveOnQueue(entry);
    });
}

std::optional<std::filesystem::path> HistoryService::pendingFile() const {
    if (!pending_) return std::nullopt;
    return pending_->path();
}

bool HistoryService::hasPending() const { return pending_ && (!unfiled_.empty() || pending_->exists()); }

HistoryService::SaveResult HistoryService::saveOnQueue(const HistoryEntry& entry) {
    // Entries wait: this one goes behind them, so the archive gets them in their order.
    if (hasPending()) return writePending(entry, true);
    if (auto id = store_->insert(entry)) return {id, false};
    if (pending_ && store_->lastInsertHold() != HistoryStore::Hold::none) return writePending(entry, false);
    reportLost();
    return {};
}

HistoryService::SaveResult HistoryService::writePending(std::optional<HistoryEntry> added, bool tryArchive) {
    std::vector<HistoryEntry> joining = std::exchange(unfiled_, {});
    if (added) joining.push_back(*added);
    std::optional<std::vector<std::int64_t>> ids;
    std::size_t waited = 0;  // entries written now that had waited
    bool nothingWaits = false;
    std::string error;
    const bool stored = pending_->update(
        [&](std::vector<HistoryEntry>& entries) {
            const bool listed = !entries.empty();
            entries.insert(entries.end(), joining.begin(), joining.end());
            nothingWaits = entries.empty();  // another process wrote them meanwhile
            if (nothingWaits) return false;
            if (tryArchive) ids = store_->insertMissing(entries);
            if (!ids) return !joining.empty();
            waited = entries.size() - (added ? 1 : 0);
            entries.clear();
            return listed;
        },
        error);
    if (ids) {
        heldTries_ = 0;
        if (!stored) Logger::warning("Saved history entries could not be taken off the pending list: " + error);
        if (waited > 0) {
            Logger::info("History entries saved once the history file was free: " + std::to_string(waited));
            if (lateSaveObserver_) lateSaveObserver_();
        }
        return {added ? std::optional(ids->back()) : std::nullopt, false};
    }
    if (nothingWaits) {
        heldTries_ = 0;
        return {};
    }
    using Hold = HistoryStore::Hold;
    const Hold hold = store_->lastInsertHold();
    if (!stored) {
        // They wait here for this run; a quit before the file can be written loses them, so say so now.
        unfiled_ = std::move(joining);
        if (hold == Hold::noSpace) {
            if (added) Logger::warning("History entry waits in memory until the disk has room for it: " + error);
            StorageFailureNotice::shared().report(StorageFailureNotice::Store::historyNoSpace, {});
        } else {
            Logger::error("History entries could not be kept beside the history file: " + error);
            StorageFailureNotice::shared().report(StorageFailureNotice::Store::history,
                                                  store_->lastInsertFailure() + "; " + error);
        }
    } else if (added) {
        Logger::warning("History entry kept in " + pending_->path().filename().string() +
                        " until the history file can be written");
        // A full disk stays full until the user frees space: told at once, unlike a lock.
        if (hold == Hold::noSpace)
            StorageFailureNotice::shared().report(StorageFailureNotice::Store::historyNoSpace,
                                                  pending_->path().string());
    }
    const bool kept = stored && added;
    if (hold == Hold::none) return {std::nullopt, kept};
    // Only a lock that outlasts the first tries is worth an alert: a short one (vantrel-cli,
    // another Vantrel saving) ends by itself a moment later.
    if (++heldTries_ == kLockedRetryAttempts && stored && hold == Hold::locked)
        StorageFailureNotice::shared().report(StorageFailureNotice::Store::historyLocked, pending_->path().string());
    scheduleRetry();
    return {std::nullopt, kept};
}

void HistoryService::scheduleRetry() {
    if (retryScheduled_) return;
    retryScheduled_ = true;
    const double delay = heldTries_ < kLockedRetryAttempts ? kLockedRetryInterval : kLockedSlowRetryInterval;
    std::weak_ptr<int> alive = lifetime_;
    dbQueue_->asyncAfter(platform::Duration{delay}, [this, alive] {
        if (!alive.lock()) return;
        retryScheduled_ = false;
        if (hasPending()) writePending(std::nullopt, true);
    });
}

void HistoryService::reportLost() {
    // The dictation was pasted, so nothing else tells the user it will be missing from history. An
    // archive opened read-only was told as such when it opened: the same cause, not a new alert.
    using Store = StorageFailureNotice::Store;
    StorageFailureNotice::shared().report(store_->isReadOnly() ? Store::historyReadOnly : Store::history,
                                          store_->lastInsertFailure());
}

std::vector<HistoryEntry> HistoryService::fetchEntries(const HistoryFilter& filter, int limit) {
    return readEntries(filter, limit).entries;
}

HistoryService::ReadResult HistoryService::readEntries(const HistoryFilter& filter, int limit) {
    return dbQueue_->syncResult([&] {
        ReadResult result;
        result.entries = store_->fetch(filter, limit, platform::Platform::clock().wallNow());
        result.failure = store_->lastReadFailure();
        return result;
    });
}

void HistoryService::fetchEntriesInBackground(const HistoryFilter& filter, int limit,
                                              std::function<void(std::vector<HistoryEntry>)> done) {
    std::weak_ptr<int> alive = lifetime_;
    dbQueue_->async([this, alive, filter, limit, done = std::move(done)] {
        if (alive.lock()) done(store_->fetch(filter, limit, platform::Platform::clock().wallNow()));
    });
}

bool HistoryService::updateProcessedText(std::int64_t entryId, const std::string& text) {
    return dbQueue_->syncResult([&] { return store_->updateProcessedText(entryId, text); });
}

bool HistoryService::updateOriginalText(std::int64_t entryId, const std::string& text) {
    return dbQueue_->syncResult([&] { return store_->updateOriginalText(entryId, text); });
}

std::optional<std::vector<std::string>> HistoryService::referencedAudioPaths(
    const std::vector<std::string>& audioPaths) {
    return dbQueue_->syncResult([&] { return store_->referencedAudioPaths(audioPaths); });
}

void HistoryService::enforceRetention(std::optional<int> days) {
    if (!days || *days <= 0) return;
    const auto cutoff = HistoryCalendar::subtractingDays(platform::Platform::clock().wallNow(), *days);
    if (!cutoff) {
        // Deleting from "now" would empty the archive for a setting meant to keep entries longer
        // than the calendar can count: keep everything instead.
        Logger::warning("Retention skipped: no date " + std::to_string(*days) + " days back");
        return;
    }
    dbQueue_->sync([&] { store_->deleteEntriesOlderThan(*cutoff, *days); });
}

void HistoryService::enforceRetentionInBackground(std::optional<int> days) {
    {
        std::lock_guard lock(maintenanceMutex_);
        if (!maintenanceStarted_) {
            pendingRetention_ = days;
            return;
        }
    }
    queueRetention(days, nullptr);
}

void HistoryService::queueRetention(std::optional<int> days, std::function<void()> then) {
    std::optional<platform::WallTime> cutoff;
    if (days && *days > 0) {
        cutoff = HistoryCalendar::subtractingDays(platform::Platform::clock().wallNow(), *days);
        if (!cutoff) Logger::warning("Retention skipped: no date " + std::to_string(*days) + " days back");
    }
    std::weak_ptr<int> alive = lifetime_;
    dbQueue_->async([this, alive, cutoff, days, then = std::move(then)]() mutable {
        if (!alive.lock()) return;
        if (cutoff)
            retentionStep(*cutoff, *days, 0, std::move(then));
        else if (then)
            then();
    });
}

void HistoryService::retentionStep(platform::WallTime cutoff, int days, int removedSoFar, std::function<void()> then) {
    const auto removed = store_->deleteSomeEntriesOlderThan(cutoff, kRetentionStepRows);
    const int total = removedSoFar + removed.value_or(0);
    if (removed && *removed >= kRetentionStepRows) {
        std::weak_ptr<int> alive = lifetime_;
        dbQueue_->async([this, alive, cutoff, days, total, then = std::move(then)]() mutable {
            if (alive.lock()) retentionStep(cutoff, days, total, std::move(then));
        });
        return;
    }
    if (total > 0)
        Logger::info("Retention: removed " + std::to_string(total) + " entries older than " + std::to_string(days) +
                     " days");
    if (then) then();
}

void HistoryService::maintainInBackground() {
    std::optional<int> retention;
    {
        std::lock_guard lock(maintenanceMutex_);
        maintenanceStarted_ = true;
        retention = std::exchange(pendingRetention_, std::nullopt);
    }
    std::weak_ptr<int> alive = lifetime_;
    // What an earlier run, or another process, left waiting for the file.
    if (pending_ && pending_->exists()) {
        dbQueue_->async([this, alive] {
            if (alive.lock() && hasPending()) writePending(std::nullopt, true);
        });
    }
    queueRetention(retention, [this, alive] {
        if (!alive.lock()) return;
        store_->verifyIntegrity();
        buildSearchIndexStep();
    });
}

void HistoryService::buildSearchIndexStep() {
    const auto done = store_->buildSearchIndexStep();
    if (!done || *done) return;
    std::weak_ptr<int> alive = lifetime_;
    dbQueue_->async([this, alive] {
        if (alive.lock()) buildSearchIndexStep();
    });
}

}  // namespace vantrel
