#pragma once

#include "ai/CancellationToken.h"
#include "ai/LlamaCppBridge.h"
#include "ai/LlamaCppConfig.h"
#include "ai/LocalModelError.h"
#include "ai/LocalModelSettings.h"
#include "ai/LocalModelStatus.h"
#include "ai/LocalModelTiers.h"
#include "ai/ModelHub.h"
#include "app/LocalModelControl.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel {

struct IntelligenceContext;

// The process-wide owner of the local language model: at most one tier loaded at a time, in one
// LlamaCppBridge. Loads, downloads, warms up, unloads when idle, keeps the settings in step with
// the files on disk, and generates polishes and rewrites.
//
// Threads. Every llama.cpp call on the loaded context or sampler runs on the serial queue
// "com.vantrel.llamacpp", one dispatch per generation step, so an unload or a status check can
// slip in between two tokens. The service's own fields sit behind a short lock that no model work
// ever holds, and the loaded/downloading flags are published atomically, so the main thread never
// waits on the model. Loads run one at a time, as do generations. loadModel, downloadModel,
// warmUp, reWarmInBackground, polishText, rewriteText and generate block for as long as the work
// takes: call them from a worker, never from the main thread. Status and settings changes are
// posted to the main queue.
class LocalModelService final : public LocalModelControl {
public:
    using ModelStatus = LocalModelStatus;
    using StatusBox = LocalModelStatusBox;
    using BridgeFactory = std::function<std::shared_ptr<LlamaCppBridge>(const LlamaCppConfig&)>;
    // The free bytes on the volume of a folder (which may not exist yet).
    using DiskSpaceProbe = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;

    struct Dependencies {
        std::shared_ptr<LocalModelSettings> settings;
        std::shared_ptr<LocalModelStatusBox> statusBox = LocalModelStatusBox::shared();
        ModelHub hub;
        DiskSpaceProbe availableDiskSpace;  // empty: availableDiskSpace(folder), statvfs
        BridgeFactory makeBridge;           // empty: a real LlamaCppBridge
    };

    static constexpr const char* kQueueLabel = "com.vantrel.llamacpp";
    static constexpr const char* kSmokeTestModelVariable = "LLAMACPP_SMOKE_TEST_MODEL_PATH";
    static constexpr std::uint32_t kContextSize = 4096;
    static constexpr std::int32_t kAllGpuLayers = 2'147'483'647;
    static constexpr std::uint64_t kLargestIncompleteFileBytes = 499'999'999;
    static constexpr std::uint64_t kMinimumMemoryBytes = 8'589'934'592;

    // The process's service; without an installed one, a service over the application state's
    // settings is made on first use.
    static LocalModelService& shared();
    // The application's composition root installs the service it built.
    static void installShared(std::shared_ptr<LocalModelService> service);

    explicit LocalModelService(Dependencies dependencies);
    ~LocalModelService() override;
    LocalModelService(const LocalModelService&) = delete;
    LocalModelService& operator=(const LocalModelService&) = delete;

    // Tiers on disk. Stateless; any thread.
    static std::filesystem::path modelRoot();
    static std::filesystem::path modelDirectory(LocalModelTier tier);
    static std::filesystem::path modelFile(LocalModelTier tier);
    // Creates the tier's folder and its missing parents, private to the user; throws
    // std::filesystem::filesystem_error.
    static void ensureModelDirectory(LocalModelTier tier);
    // Removes what downloads killed with their process left in the tier folders (files no running
    // download holds); the number removed. Run once at start.
    static std::size_t sweepLeftoverTransfers();
    // Before a tier's file is loaded: nothing when it is the published file (or a file given by
    // path, which has no digest), else why not. A file that fails is kept aside, never loaded.
    static std::optional<std::string> checkTierFile(LocalModelTier tier, const ModelHub& hub);
    static bool isCompleteModelFile(const std::filesystem::path& file);
    static std::optional<std::string> smokeTestModelPath();
    static bool isTierOnDisk(LocalModelTier tier);
    static std::string modelPath(LocalModelTier tier);
    static bool hasEnoughMemory();
    // The free bytes on the volume `folder` is (or will be) on: that of its nearest existing
    // ancestor, since a first download's folders do not exist yet.
    static std::optional<std::uint64_t> availableDiskSpace(const std::filesystem::path& folder);
    // The first tier on disk in scan order (lite, then pro).
    static std::optional<LocalModelTier> firstTierOnDisk();
    static LlamaCppConfig configuration(const std::string& path);

    // State, readable from any thread without waiting.
    bool isModelLoaded() override;
    bool isModelAvailable(LocalModelTier tier) override;
    std::optional<LocalModelTier> loadedTier() const;
    // The status computed from the flags and the disk: loading, loaded, sleeping or notDownloaded.
    ModelStatus computeStatus() const;
    StatusBox& statusBox() { return *statusBox_; }

    // Lifecycle.
    void loadModel(LocalModelTier tier, bool allowDownload);
    void downloadModel(LocalModelTier tier);
    void unloadModel() override;
    // At quit: frees the model and loads nothing more. A warm-up or load that starts afterwards
    // does nothing, and one already loading drops its model as soon as the load ends.
    void shutDown();
    bool unloadIfIdle(double idleSeconds) override;
    void warmUp(bool requireLocalProviderSelected);
    void reWarmInBackground();
    void refreshStatus();
    void reconcileCachedModelState();

    // Download progress: listeners hear every fraction of every download and, after the next
    // successful download, its end (and are then removed). remove...() is the listener going away.
    void registerDownloadProgressListener(const std::string& id, std::function<void(double)> onProgress,
                                          std::function<void()> onFinish);
    void removeDownloadProgressListener(const std::string& id);

    // Generation.
    // `shouldStop`: asked before every token and while the model computes; once it answers true
    // the generation ends within a step and throws, freeing the model for the next request.
    std::string polishText(const std::string& text, const IntelligenceContext& context,
                           const std::function<bool()>& shouldStop = {});
    std::string rewriteText(const std::string& text, const std::string& instruction, double maxLengthRatio,
                            double minLengthRatio);
    // One chat turn with the loaded model; the whole answer, its reasoning block removed.
    std::string generate(const std::string& prompt, int maxTokens, float temperature,
                         const std::function<bool()>& shouldStop = {});

    // For tests and measurements: the bridge in use (empty when nothing is loaded).
    std::shared_ptr<LlamaCppBridge> currentBridge() const;

private:
    void publishStatus(ModelStatus status);
    void onMain(std::function<void()> work);
    void markUsed();
    // The selected tier when it is on disk, else the first tier on disk; logs the fallback.
    std::optional<LocalModelTier> cachedTierFor(const char* purpose);
    void broadcastDownloadProgress(double value);
    void finishDownloadProgressStreams();
    std::string cleanPolishOutput(const std::string& raw, const std::string& text) const;

    Dependencies dependencies_;
    std::shared_ptr<LocalModelStatusBox> statusBox_;
    platform::DispatchQueueRef serviceQueue_;

    mutable std::mutex stateMutex_;  // short reads and writes of the fields below
    std::optional<LocalModelTier> loadedTier_;
    std::optional<platform::MonotonicTime> lastUsedAt_;
    std::shared_ptr<LlamaCppBridge> bridge_;
    std::map<std::string, std::pair<std::function<void(double)>, std::function<void()>>> progressListeners_;
    std::uint64_t downloadGeneration_ = 0;

    // Published copies for readers that must not wait.
    std::atomic<bool> isModelLoaded_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<bool> isDownloading_{false};

    std::mutex loadMutex_;        // one load in flight
    std::mutex generationMutex_;  // one generation on the context at a time
    std::mutex downloadMutex_;    // guards downloadTask_
    std::shared_ptr<CancellationToken> downloadTask_;
};

}  // namespace vantrel
