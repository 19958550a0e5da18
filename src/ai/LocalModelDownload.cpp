// Downloading a tier: the gates, one download at a time, and how its failures reach the user.
#include "ai/LocalModelService.h"

#include "ai/GGUFDownloadError.h"
#include "ai/GGUFModelDownloader.h"
#include "ai/LlmLog.h"
#include "app/Logger.h"

namespace vantrel {
namespace {

using Code = LocalModelError::Code;

}  // namespace

void LocalModelService::downloadModel(LocalModelTier tier) {
    publishStatus(ModelStatus::loading);
    if (!hasEnoughMemory()) {
        publishStatus(ModelStatus::notDownloaded);
        throw LocalModelError(Code::unsupportedSize);
    }
    // The model is written into its tier folder (under the caches), which may be on another volume
    // than the rest of Vantrel's data.
    const auto space = dependencies_.availableDiskSpace(modelDirectory(tier));
    if (!space || *space <= info(tier).requiredFreeBytes) {
        publishStatus(ModelStatus::notDownloaded);
        throw LocalModelError(Code::insufficientDiskSpace);
    }

    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateMutex_);
        generation = ++downloadGeneration_;
        isDownloading_ = true;
    }
    // A newer download owns the flag: an older one that ends (or is cancelled) leaves it alone.
    auto endDownload = [&] {
        std::lock_guard lock(stateMutex_);
        if (downloadGeneration_ == generation) isDownloading_ = false;
    };
    auto statusAfterFailure = [tier] { return isTierOnDisk(tier) ? ModelStatus::sleeping : ModelStatus::notDownloaded; };

    const auto token = CancellationToken::make();
    {
        std::lock_guard lock(downloadMutex_);
        if (downloadTask_) downloadTask_->cancel();
        downloadTask_ = token;
    }

    try {
        ensureModelDirectory(tier);
        GGUFModelDownloader::download(
            tier, modelFile(tier), [this](double fraction) { broadcastDownloadProgress(fraction); },
            dependencies_.hub, token);
        finishDownloadProgressStreams();
    } catch (const GGUFDownloadError& e) {
        Logger::error("Vantrel AI model download failed: " + e.caseName(), kLlm);
        publishStatus(statusAfterFailure());
        endDownload();
        if (e.code() == GGUFDownloadError::Code::checksumMismatch) throw LocalModelError(Code::checksumMismatch);
        if (e.code() == GGUFDownloadError::Code::cancelled) throw LocalModelError(Code::downloadCancelled);
        throw LocalModelError::downloadFailedWithMessage(
            e.description(), e.cause(), e.code() == GGUFDownloadError::Code::httpError ? e.statusCode() : 0);
    } catch (const LocalModelError&) {
        publishStatus(statusAfterFailure());
        endDownload();
        throw;
    } catch (const std::exception& e) {
        Logger::error(std::string("Vantrel AI model download failed: ") + e.what(), kLlm);
        publishStatus(statusAfterFailure());
        endDownload();
        throw LocalModelError::downloadFailedWithMessage(e.what());
    }
    Logger::info("Vantrel AI model download complete", kLlm);
    endDownload();
}

}  // namespace vantrel
