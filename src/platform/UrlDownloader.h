#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// What the server answered.
struct UrlResponse {
    int statusCode = 0;
    std::optional<std::int64_t> expectedContentLength;
};

// A transfer that did not complete. `code` is kCancelled when the caller cancelled it; other codes
// are the loader's own.
struct UrlError {
    static constexpr int kCancelled = -999;
    static constexpr int kTooLarge = -1103;
    static constexpr const char* kDomain = "com.vantrel.url";

    // What went wrong, in terms a person can act on; the code and message stay for the log.
    enum class Cause { other, cancelled, offline, hostNotFound, unreachable, timedOut, connectionLost, insecure, diskFull, tooLarge };

    int code = 0;
    std::string message;
    Cause cause = Cause::other;

    bool isCancelled() const { return code == kCancelled; }
    // The platform's standard description: domain, code and message.
    std::string description() const {
        return std::string("Error Domain=") + kDomain + " Code=" + std::to_string(code) + " \"" + message + "\"";
    }
};

// Receives one download's events, serially, on the loader's own background thread.
class UrlDownloadDelegate {
public:
    virtual ~UrlDownloadDelegate() = default;
    // `totalBytesExpected` is 0 or less when the server sent no length.
    virtual void didWriteData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                              std::int64_t totalBytesExpected) = 0;
    // The body arrived completely in `location`, the loader's temporary file, which is deleted once
    // this returns: move it away to keep it. Called before didComplete, and for every status code.
    virtual void didFinishDownloading(const std::filesystem::path& location) = 0;
    // The last event of a download: a response without error, or the error.
    virtual void didComplete(const std::optional<UrlResponse>& response, const std::optional<UrlError>& error) = 0;
};

class UrlDownloadTask {
public:
    // Destroying a task cancels it if it still runs and waits until its delegate is called no more.
    virtual ~UrlDownloadTask() = default;
    virtual void resume() = 0;
    // Safe from any thread, also before resume and after completion. The delegate then completes
    // with UrlError::kCancelled unless the download already completed.
    virtual void cancel() = 0;
};

struct UrlDownloadRequest {
    std::string url;  // a plain GET without extra headers
    // Where the loader keeps the body while it arrives. Give the destination's folder so that
    // moving the finished file there is a rename, not a copy.
    std::filesystem::path temporaryDirectory;
    // A body longer than this (or announced longer) ends the download with kTooLarge: a server
    // that never stops must not fill the disk. None: no limit.
    std::optional<std::int64_t> maxBytes;
};

// The prefix of the loader's temporary files. A file with it that no download holds open (a
// download killed with the process) is left over and may be removed; see sweepLeftoverTransfers.
inline constexpr std::string_view kTransferFilePrefix = ".vantrel-transfer-";

// The URL loader: file downloads with progress and cancel.
class UrlDownloader {
public:
    virtual ~UrlDownloader() = default;
    virtual std::unique_ptr<UrlDownloadTask> downloadTask(const UrlDownloadRequest& request,
                                                          std::shared_ptr<UrlDownloadDelegate> delegate) = 0;
};

}  // namespace vantrel::platform
