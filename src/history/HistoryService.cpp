#include "history/HistoryService.h"

#include "app/ServiceWiring.h"

#include "app/Logger.h"
#include "app/StorageFailureNotice.h"
#include "history/HistoryCalendar.h"
#include "history/HistoryStore.h"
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
      store_(std::make_unique<HistoryStore>(std::move(databaseFile), rules)) {}

HistoryService::~HistoryService() {
    lifetime_.reset();
    // Queued maintenance that already started finishes before the store goes.
    if (!dbQueue_->isCurrent()) dbQueue_->sync([] {});
}

bool HistoryService::isAvailable() const { return store_->isAvailable(); }

std::string HistoryService::unavailableReason() const {
    return dbQueue_->syncResult([this] { return store_->setupFailure(); });
}

std::optional<std::int64_t> HistoryService::saveEntry(const std::string& originalText,
                                                      const std::optional<std::string>& processedText,
                                                      std::optional<double> duration,
                                                      const std::optional<std::string>& model,
                                                      const std::optional<std::string>& audioPath,
                                                      const std::optional<std::string>& polishProvider) {
    return dbQueue_->syncResult([&] {
        HistoryEntry entry;
        entry.originalText = originalText;
        entry.processedText = processedText;
        entry.timestamp = platform::Platform::clock().wallNow();
        entry.duration = duration;
        entry.model = model;
        entry.audioPath = audioPath;
        entry.polishProvider = polishProvider;
        return insertOrRetry(entry, 1);
    });
}

std::optional<std::int64_t> HistoryService::insertOrRetry(const HistoryEntry& entry, int attempt) {
    auto id = store_->insert(entry);
    if (id) {
        if (attempt > 1) {
            Logger::info("History entry saved once the history file was released (try " + std::to_string(attempt) +
                         ")");
            if (lateSaveObserver_) lateSaveObserver_();
        }
        return id;
    }
    if (store_->lastInsertWasLocked() && attempt < kLockedRetryAttempts) {
        std::weak_ptr<int> alive = lifetime_;
        dbQueue_->asyncAfter(platform::Duration{kLockedRetryInterval}, [this, alive, entry, attempt] {
            if (alive.lock()) insertOrRetry(entry, attempt + 1);
        });
        return std::nullopt;
    }
    // The dictation was pasted, so nothing else tells the user it will be missing from history.
    using Store = StorageFailureNotice::Store;
    // An archive opened read-only was told as such when it opened: the same cause, not a new alert.
    const Store store = store_->isReadOnly()            ? Store::historyReadOnly
                        : store_->lastInsertWasLocked() ? Store::historyLocked
                                                        : Store::history;
    StorageFailureNotice::shared().report(store, store_->lastInsertFailure());
    return std::nullopt;
}

std::vector<HistoryEntry> HistoryService::fetchEntries(const HistoryFilter& filter, int limit) {
    return dbQueue_->syncResult([&] { return store_->fetch(filter, limit, platform::Platform::clock().wallNow()); });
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
