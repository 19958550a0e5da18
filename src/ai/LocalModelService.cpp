// Lifecycle of the local model: load, unload, idle unload, warm-up, status and reconciliation.
#include "ai/LocalModelService.h"

#include "ai/AppStateLocalModelSettings.h"
#include "ai/LlamaCppError.h"
#include "ai/LlmLog.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "app/ServiceWiring.h"
#include "platform/Platform.h"

namespace vantrel {
namespace {

using Code = LocalModelError::Code;

SharedServiceSlot<LocalModelService>& sharedSlot() {
    return leakedSlot<LocalModelService>("LocalModelService");
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

LocalModelService& LocalModelService::shared() {
    // Only the settings are filled in here; the constructor supplies the bridge factory, the disk
    // space query and the status box.
    return *sharedSlot().get([] {
        Dependencies d;
        d.settings = std::make_shared<AppStateLocalModelSettings>(AppState::shared());
        return std::make_shared<LocalModelService>(std::move(d));
    });
}

void LocalModelService::installShared(std::shared_ptr<LocalModelService> service) {
    sharedSlot().install(std::move(service));
}

LocalModelService::LocalModelService(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      statusBox_(dependencies_.statusBox ? dependencies_.statusBox : LocalModelStatusBox::shared()),
      serviceQueue_(platform::Platform::makeSerialQueue(kQueueLabel)) {
    // Settings are the one dependency checked here without a fallback: they decide which tier and
    // provider are used, and the code below reads them without a null test.
    if (!dependencies_.settings) throw std::invalid_argument("LocalModelService needs settings");
    if (!dependencies_.makeBridge)
        dependencies_.makeBridge = [](const LlamaCppConfig& config) { return std::make_shared<LlamaCppBridge>(config); };
    if (!dependencies_.availableDiskSpace) dependencies_.availableDiskSpace = [](const std::filesystem::path& folder) { return availableDiskSpace(folder); };
    sweepLeftoverTransfers();
}

LocalModelService::~LocalModelService() {
    std::lock_guard lock(downloadMutex_);
    if (downloadTask_) downloadTask_->cancel();
}

// ---- State ---------------------------------------------------------------------------------

bool LocalModelService::isModelLoaded() { return isModelLoaded_.load(); }

std::optional<LocalModelTier> LocalModelService::loadedTier() const {
    std::lock_guard lock(stateMutex_);
    return loadedTier_;
}

std::shared_ptr<LlamaCppBridge> LocalModelService::currentBridge() const {
    std::lock_guard lock(stateMutex_);
    return bridge_;
}

// A loaded tier counts without a look at the disk. Otherwise a smoke test path is enough whatever
// tier is asked for, and failing that the tier's own file must be complete.
bool LocalModelService::isModelAvailable(LocalModelTier tier) {
    if (loadedTier() == tier) return true;
    return smokeTestModelPath().has_value() || isCompleteModelFile(modelFile(tier));
}

// The order matters: a running download reports loading even while another tier is loaded and
// usable. Sleeping means that some tier is on disk but none is in memory.
LocalModelService::ModelStatus LocalModelService::computeStatus() const {
    if (isDownloading_) return ModelStatus::loading;
    if (isModelLoaded_) return ModelStatus::loaded;
    return firstTierOnDisk() ? ModelStatus::sleeping : ModelStatus::notDownloaded;
}

// The task holds its own reference to the status box, so it does not need the service when it
// runs.
void LocalModelService::publishStatus(ModelStatus status) {
    // Not awaited: two publications close together may land in either order, as the views expect.
    platform::Platform::mainQueue().async([box = statusBox_, status] { box->setStatus(status); });
}

void LocalModelService::onMain(std::function<void()> work) { platform::Platform::mainQueue().async(std::move(work)); }

// Restarts the idle time that unloadIfIdle() measures.
void LocalModelService::markUsed() {
    std::lock_guard lock(stateMutex_);
    lastUsedAt_ = platform::Platform::clock().now();
}

void LocalModelService::refreshStatus() { publishStatus(computeStatus()); }

// ---- Load and unload -----------------------------------------------------------------------

void LocalModelService::loadModel(LocalModelTier tier, bool allowDownload) {
    // Tested before the lock is taken, so a machine with too little memory fails at once instead
    // of waiting for a load in flight.
    if (!hasEnoughMemory()) throw LocalModelError(Code::unsupportedSize);
    // A second caller waits for the load in flight and then finds its tier loaded.
    std::lock_guard loading(loadMutex_);
    // Spares a pointless load once quitting has begun. The flag can still be set during the load,
    // so it is tested again before the model is stored.
    if (shutDown_) throw LocalModelError::modelLoadFailedWithError("the application is quitting");
    if (loadedTier() == tier) {
        Logger::info("Vantrel AI model already loaded", kLlm);
        return;
    }
    if (!isTierOnDisk(tier)) {
        if (allowDownload) {
            // Runs with loadMutex_ held, so other loadModel() calls wait for the whole transfer.
            // Its errors pass straight to the caller.
            downloadModel(tier);
        } else {
            onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
            Logger::warning("Vantrel AI model is not cached locally", kLlm);
            throw LocalModelError(Code::modelNotFound);
        }
    }
    // llama.cpp aborts the process on a damaged file instead of failing the load: such a file is
    // never handed to it, and the caller falls back as for a missing model.
    if (const auto damaged = checkTierFile(tier, dependencies_.hub)) {
        onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
        publishStatus(computeStatus());
        throw LocalModelError::modelLoadFailedWithError(*damaged);
    }
    // The old model goes only after the new file has passed its check, so a missing or damaged
    // file leaves it loaded. It goes before the new one is created, so that memory need not hold
    // both, unless a generation still uses the old one.
    unloadModel();
    Logger::info("Loading Vantrel AI model (" + std::string(tierName(tier)) + ") via llama.cpp...", kLlm);
    publishStatus(ModelStatus::loading);

    std::shared_ptr<LlamaCppBridge> bridge;
    std::string failure;
    try {
        bridge = dependencies_.makeBridge(configuration(modelPath(tier)));
    } catch (const LlamaCppError& e) {
        failure = e.caseName();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Both an exception and a factory that returns null end up here. The previous model is already
    // unloaded by now, so the status depends only on what is on disk.
    if (!bridge) {
        if (failure.empty()) failure = "no bridge";
        Logger::error("Failed to load Vantrel AI model: " + failure, kLlm);
        onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
        publishStatus(firstTierOnDisk() ? ModelStatus::sleeping : ModelStatus::notDownloaded);
        throw LocalModelError::modelLoadFailedWithError(failure);
    }
    // Read now because the pointer is moved into bridge_ below and is empty by the time of the log
    // line.
    const std::int32_t vocabulary = bridge->vocabularySize();
    {
        // shutDown() sets its flag and then unloads under this same mutex. Either the flag is seen
        // here and the model is dropped, or the model is stored first and the unload that follows
        // takes it away.
        std::lock_guard lock(stateMutex_);
        // Quit came while this load ran: the model is freed here instead of kept.
        if (shutDown_) {
            Logger::info("Vantrel AI model load finished after quit began; not kept", kLlm);
            throw LocalModelError::modelLoadFailedWithError("the application is quitting");
        }
        bridge_ = std::move(bridge);
        loadedTier_ = tier;
        lastUsedAt_ = platform::Platform::clock().now();
        isModelLoaded_ = true;
    }
    // The loaded tier becomes the selected one: if pro was selected but lite was the cached tier
    // that got loaded, the setting now says lite. The name is copied into a string because the
    // task runs later.
    onMain([settings = dependencies_.settings, raw = std::string(tierName(tier))] {
        settings->setDownloaded(true);
        settings->setTier(raw);
    });
    publishStatus(ModelStatus::loaded);
    Logger::info("Vantrel AI model loaded successfully (" + std::to_string(vocabulary) + " tokens)", kLlm);
}

void LocalModelService::unloadModel() {
    // Declared outside the locked block so that the model is freed after stateMutex_ is released;
    // other threads asking for the tier or the bridge do not wait for that.
    std::shared_ptr<LlamaCppBridge> dropped;
    bool wasLoaded = false;
    {
        std::lock_guard lock(stateMutex_);
        dropped = std::move(bridge_);
        bridge_.reset();
        // Tells whether this call did the unloading. loadModel() also comes here with nothing
        // loaded, and then no status is published.
        wasLoaded = isModelLoaded_.exchange(false);
        loadedTier_.reset();
    }
    if (wasLoaded) publishStatus(firstTierOnDisk() ? ModelStatus::sleeping : ModelStatus::notDownloaded);
    Logger::info("Vantrel AI model unloaded", kLlm);
    // The model is freed here unless a generation still holds the bridge; then when it ends.
}

bool LocalModelService::unloadIfIdle(double idleSeconds) {
    // Zero, negative and NaN values all switch idle unloading off. The negated comparison is what
    // catches NaN, which a test for "idleSeconds <= 0" would let through.
    if (!(idleSeconds > 0)) return false;
    bool idle = false;
    {
        std::lock_guard lock(stateMutex_);
        // loadModel() sets lastUsedAt_ too, so a model that was loaded but not yet asked anything
        // still gets the full idle time.
        idle = isModelLoaded_ && lastUsedAt_ &&
               platform::Platform::clock().secondsSince(*lastUsedAt_) >= idleSeconds;
    }
    if (!idle) return false;
    Logger::info("Unloading Vantrel AI model after " + std::to_string(static_cast<long long>(idleSeconds)) +
                     "s of inactivity",
                 kLlm);
    // unloadModel() locks stateMutex_ itself, so it is called after the block above has released
    // it.
    unloadModel();
    return true;
}

// ---- Warm-up and reconciliation --------------------------------------------------------------

std::optional<LocalModelTier> LocalModelService::cachedTierFor(const char* purpose) {
    // The selected tier wins if it is on disk, otherwise the first one found there; the result is
    // empty when there is none. The purpose only words the log line.
    const LocalModelTier selected = localModelTierFromSetting(dependencies_.settings->current().localModelTier);
    if (isTierOnDisk(selected)) return selected;
    const auto cached = firstTierOnDisk();
    if (cached)
        Logger::info(std::string("Vantrel AI ") + purpose + " using cached tier " + std::string(tierName(*cached)) +
                         " (selected " + std::string(tierName(selected)) + " is not on disk)",
                     kLlm);
    return cached;
}

void LocalModelService::shutDown() {
    // Set before the unload: in the opposite order, a load finishing between the two steps would
    // keep its model in memory.
    shutDown_ = true;
    unloadModel();
}

// Loads a cached model ahead of the first request. Nobody waits for the result, so load errors are
// logged and reflected in the settings and status instead of thrown.
void LocalModelService::warmUp(bool requireLocalProviderSelected) {
    if (shutDown_) return;
    if (requireLocalProviderSelected &&
        dependencies_.settings->current().postProcessProviderId != kLocalModelProviderId)
        return;
    if (isModelLoaded()) return;
    const auto tier = cachedTierFor("warm-up");
    if (!tier) {
        onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
        Logger::info("Skipping Vantrel AI warm-up; no model tier is downloaded", kLlm);
        return;
    }
    std::string failure;
    try {
        // Downloading is not allowed here, so a warm-up cannot start a large transfer on its own.
        loadModel(*tier, false);
        return;
    } catch (const LocalModelError& e) {
        failure = "Vantrel AI warm-up failed: " + e.caseName();
    } catch (const std::exception& e) {
        failure = std::string("Vantrel AI warm-up failed with unexpected error: ") + e.what();
    }
    // Called off by quitting: the model on disk is as good as before.
    if (shutDown_) return;
    Logger::warning(failure, kLlm);
    onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
    publishStatus(ModelStatus::notDownloaded);
}

// Runs on the calling thread and returns after the load has finished or failed; putting it in the
// background is up to the caller.
void LocalModelService::reWarmInBackground() {
    const auto settings = dependencies_.settings->current();
    if (settings.postProcessProviderId != kLocalModelProviderId || !settings.postProcessEnabled ||
        isModelLoaded())
        return;
    // With no tier on disk it leaves quietly, whereas warmUp() would also reset the downloaded
    // setting.
    if (!isTierOnDisk(localModelTierFromSetting(settings.localModelTier)) && !firstTierOnDisk()) return;
    warmUp(true);
}

void LocalModelService::reconcileCachedModelState() {
    const auto settings = dependencies_.settings->current();
    const LocalModelTier selected = localModelTierFromSetting(settings.localModelTier);
    // The tier the settings should name: the selected one if present, then pro if memory allows,
    // then the first one found on disk.
    std::optional<LocalModelTier> present;
    if (isTierOnDisk(selected))
        present = selected;
    else if (hasEnoughMemory() && isTierOnDisk(LocalModelTier::pro))
        present = LocalModelTier::pro;
    else
        present = firstTierOnDisk();
    const bool anyPresent = present.has_value();
    // With pro selected and only lite on disk, the names differ and a change is due. With nothing
    // on disk the tier setting is left alone and only a downloaded flag that is still true needs
    // correcting.
    const bool changeNeeded = (present && settings.localModelTier != tierName(*present)) ||
                              settings.localModelDownloaded != anyPresent;
    if (!changeNeeded) {
        refreshStatus();
        return;
    }
    onMain([this, present, anyPresent] {
        // Read again because the settings may have changed before this task ran; the tier is
        // written only if it still differs.
        const auto now = dependencies_.settings->current();
        if (present && now.localModelTier != tierName(*present)) {
            Logger::info("Reconciling Vantrel AI selection to cached tier " + std::string(tierName(*present)), kLlm);
            dependencies_.settings->setTier(std::string(tierName(*present)));
        }
        dependencies_.settings->setDownloaded(anyPresent);
        refreshStatus();
        Logger::info(std::string("Reconciled Vantrel AI downloaded state: ") + boolText(anyPresent), kLlm);
    });
}

// ---- Download progress listeners -------------------------------------------------------------

void LocalModelService::registerDownloadProgressListener(const std::string& id,
                                                             std::function<void(double)> onProgress,
                                                             std::function<void()> onFinish) {
    std::lock_guard lock(stateMutex_);
    // Registering an id a second time replaces both of its callbacks.
    progressListeners_[id] = {std::move(onProgress), std::move(onFinish)};
}

void LocalModelService::removeDownloadProgressListener(const std::string& id) {
    std::lock_guard lock(stateMutex_);
    progressListeners_.erase(id);
}

void LocalModelService::broadcastDownloadProgress(double value) {
    std::vector<std::function<void(double)>> listeners;
    {
        std::lock_guard lock(stateMutex_);
        // The callbacks are copied, so a listener removed while a broadcast is under way may still
        // receive that one value.
        for (const auto& [id, listener] : progressListeners_) listeners.push_back(listener.first);
    }
    // Outside the lock: a listener may run its own code, even register or remove listeners.
    for (const auto& listener : listeners)
        if (listener) listener(value);
}

// downloadModel() calls this only after a successful transfer. After a failure the listeners stay
// registered and hear the progress of the next attempt.
void LocalModelService::finishDownloadProgressStreams() {
    std::vector<std::pair<std::string, std::function<void()>>> finished;
    {
        std::lock_guard lock(stateMutex_);
        for (const auto& [id, listener] : progressListeners_) finished.emplace_back(id, listener.second);
    }
    for (const auto& [id, finish] : finished)
        if (finish) finish();
    std::lock_guard lock(stateMutex_);
    // Only the ids copied above are erased, so a listener that a finish callback registers under a
    // new id stays.
    for (const auto& [id, finish] : finished) progressListeners_.erase(id);
}

}  // namespace vantrel
