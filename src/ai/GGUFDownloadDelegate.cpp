/*
 * Reports progress, moves the finished body to its destination and settles one outcome. The
 * loader's callbacks pass results to deliver(), which wakes the thread blocked in
 * waitForOutcome().
 */
#include "ai/GGUFDownloadDelegate.h"

#include <algorithm>

namespace vantrel {

void GGUFDownloadDelegate::didWriteData(std::int64_t, std::int64_t totalBytesWritten,
                                        std::int64_t totalBytesExpected) {
    // Without a known total there is no fraction to report; with one, 50 of 200 bytes gives 0.25.
    if (totalBytesExpected <= 0 || !progressHandler_) return;
    const double fraction = static_cast<double>(totalBytesWritten) / static_cast<double>(totalBytesExpected);
    progressHandler_(std::clamp(fraction, 0.0, 1.0));
}

void GGUFDownloadDelegate::didFinishDownloading(const std::filesystem::path& location) {
    std::error_code ec;
    if (std::filesystem::exists(destination_, ec)) std::filesystem::remove(destination_, ec);
    if (!ec) std::filesystem::rename(location, destination_, ec);
    // Success is not delivered here, because didComplete() still has to check the HTTP status.
    if (ec) deliver(GGUFDownloadError::writeFailed(ec.message(), ec == std::errc::no_space_on_device));
}

void GGUFDownloadDelegate::didComplete(const std::optional<platform::UrlResponse>& response,
                                       const std::optional<platform::UrlError>& error) {
    // A transfer error is checked before the status, so it wins when both are present.
    if (error) {
        deliver(error->isCancelled() ? GGUFDownloadError::cancelled()
                                     : GGUFDownloadError::downloadFailed(error->description(), error->cause));
        return;
    }
    if (response && (response->statusCode < 200 || response->statusCode > 299)) {
        deliver(GGUFDownloadError::httpError(response->statusCode));
        return;
    }
    deliver(std::nullopt);
}

void GGUFDownloadDelegate::deliver(std::optional<GGUFDownloadError> outcome) {
    {
        std::lock_guard lock(lock_);
        if (resolved_) return;
        resolved_ = true;
        failure_ = std::move(outcome);
    }
    resolvedChanged_.notify_all();
}

void GGUFDownloadDelegate::waitForOutcome() {
    std::unique_lock lock(lock_);
    // The predicate covers an outcome delivered before the wait began as well as spurious
    // wake-ups.
    resolvedChanged_.wait(lock, [&] { return resolved_; });
    if (failure_) throw *failure_;
}

}  // namespace vantrel
