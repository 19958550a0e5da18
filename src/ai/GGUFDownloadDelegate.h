#pragma once

#include "ai/GGUFDownloadError.h"
#include "platform/UrlDownloader.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

namespace vantrel {

// Turns the URL loader's events for one download into a single outcome the downloader waits for.
// Only the first outcome counts: a failure to place the finished file wins over the success the
// completion event reports after it.
class GGUFDownloadDelegate final : public platform::UrlDownloadDelegate {
public:
    using Progress = std::function<void(double)>;

    GGUFDownloadDelegate(std::filesystem::path destination, Progress progressHandler)
        : destination_(std::move(destination)), progressHandler_(std::move(progressHandler)) {}

    void didWriteData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                      std::int64_t totalBytesExpected) override;
    void didFinishDownloading(const std::filesystem::path& location) override;
    void didComplete(const std::optional<platform::UrlResponse>& response,
                     const std::optional<platform::UrlError>& error) override;

    // Blocks until the outcome is known; throws it when it is an error.
    void waitForOutcome();

private:
    void deliver(std::optional<GGUFDownloadError> outcome);

    std::filesystem::path destination_;
    Progress progressHandler_;
    mutable std::mutex lock_;
    std::condition_variable resolvedChanged_;
    bool resolved_ = false;
    std::optional<GGUFDownloadError> failure_;
};

}  // namespace vantrel
