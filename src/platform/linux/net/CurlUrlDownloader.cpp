#include "platform/linux/net/CurlUrlDownloader.h"

#include "platform/TransferFiles.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <mutex>
#include <thread>

namespace vantrel::platform::linux_net {
namespace {

// A stalled server must not hold a download forever: give up when fewer than kLowSpeedBytes arrive
// per second for kLowSpeedSeconds.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 10;
constexpr int kTemporaryFileError = -3000;

// Whether this computer has a route out at all: a name that cannot be resolved then means the
// server's name is wrong or unknown, not that the network is missing.
bool hasDefaultRoute() {
    auto anyLine = [](const char* file, auto&& isDefault) {
        std::FILE* f = std::fopen(file, "re");
        if (!f) return false;
        char line[512];
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = isDefault(std::string_view(line));
        std::fclose(f);
        return found;
    };
    // IPv4: "<iface>\t00000000\t<gateway>...": destination 0.0.0.0 on an interface other than lo.
    const bool v4 = anyLine("/proc/net/route", [](std::string_view l) {
        const auto tab = l.find('\t');
        return tab != std::string_view::npos && l.substr(0, tab) != "lo" && l.substr(tab + 1, 8) == "00000000";
    });
    // IPv6: a ::/0 route that does not go through lo.
    return v4 || anyLine("/proc/net/ipv6_route", [](std::string_view l) {
               return l.rfind("00000000000000000000000000000000 00 ", 0) == 0 && l.find(" lo") == std::string_view::npos;
           });
}

UrlError::Cause causeOf(CURLcode result, int writeErrno) {
    using Cause = UrlError::Cause;
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return hasDefaultRoute() ? Cause::hostNotFound : Cause::offline;
        case CURLE_COULDNT_CONNECT: return Cause::unreachable;
        case CURLE_OPERATION_TIMEDOUT: return Cause::timedOut;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return Cause::connectionLost;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return Cause::insecure;
        case CURLE_WRITE_ERROR: return writeErrno == ENOSPC || writeErrno == EDQUOT ? Cause::diskFull : Cause::other;
        case CURLE_FILESIZE_EXCEEDED: return Cause::tooLarge;
        default: return Cause::other;
    }
}

class CurlTask final : public UrlDownloadTask {
public:
    CurlTask(UrlDownloadRequest request, std::shared_ptr<UrlDownloadDelegate> delegate)
        : request_(std::move(request)), delegate_(std::move(delegate)) {}

    ~CurlTask() override {
        cancel();
        if (thread_.joinable()) thread_.join();
    }

    void resume() override {
        std::lock_guard lock(mutex_);
        if (started_ || cancelled_) return;
        started_ = true;
        thread_ = std::thread([this] { run(); });
    }

    void cancel() override {
        bool completeHere = false;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            cancelled_ = true;
            completeHere = !started_;
        }
        // Not started: nothing runs that could report, so report here. Otherwise the transfer
        // thread sees the flag at its next callback and reports.
        if (completeHere) complete(std::nullopt, UrlError{UrlError::kCancelled, "cancelled", UrlError::Cause::cancelled});
    }

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self) {
        auto* task = static_cast<CurlTask*>(self);
        if (task->cancelled_) return 0;
        const std::size_t n = size * count;
        if (task->request_.maxBytes && task->received_ + static_cast<std::int64_t>(n) > *task->request_.maxBytes) {
            task->tooLarge_ = true;
            return 0;
        }
        if (std::fwrite(data, 1, n, task->file_) != n) {
            task->writeErrno_ = errno;
            return 0;
        }
        task->received_ += static_cast<std::int64_t>(n);
        curl_off_t length = -1;
        curl_easy_getinfo(task->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        task->delegate_->didWriteData(static_cast<std::int64_t>(n), task->received_, static_cast<std::int64_t>(length));
        return n;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlTask*>(self)->cancelled_ ? 1 : 0;
    }

    void run() {
        std::string path = (request_.temporaryDirectory / (std::string(kTransferFilePrefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        // Locked while this download owns it, so that a later start can tell it from the leftover
        // of a killed process; a fresh file of our own cannot be locked elsewhere.
        if (fd >= 0) lockTransferFile(fd);
        if (fd < 0 || !(file_ = ::fdopen(fd, "wb"))) {
            const int why = errno;
            if (fd >= 0) ::close(fd);
            complete(std::nullopt, UrlError{kTemporaryFileError,
                                            "Cannot create a temporary file in " + request_.temporaryDirectory.string() +
                                                ": " + std::strerror(why),
                                            why == ENOSPC || why == EDQUOT ? UrlError::Cause::diskFull
                                                                           : UrlError::Cause::other});
            return;
        }
        curl_ = curl_easy_init();
        CURLcode result = CURLE_FAILED_INIT;
        long status = 0;
        curl_off_t length = -1;
        if (curl_) {
            const bool secure = request_.url.rfind("https://", 0) == 0;
            curl_easy_setopt(curl_, CURLOPT_URL, request_.url.c_str());
            curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
            // Never let a redirect downgrade an HTTPS download to plain HTTP.
            curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
            curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, kMaxRedirects);
            curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
            curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
            curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
            curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTask::onWrite);
            curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
            curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTask::onProgress);
            curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
            curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
            // Refused up front when announced too long; the write callback stops a body without
            // (or with a false) length.
            if (request_.maxBytes) curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request_.maxBytes));
            result = curl_easy_perform(curl_);
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            curl_easy_cleanup(curl_);
            curl_ = nullptr;
        }
        // The file stays open, and so locked, until the delegate has moved the body away and the
        // rest is removed: a sweep running meanwhile cannot take it for a leftover.
        const bool flushed = std::fflush(file_) == 0;
        if (!flushed && !writeErrno_) writeErrno_ = errno;
        const bool tooLarge = tooLarge_ || result == CURLE_FILESIZE_EXCEEDED;
        const bool succeeded = !cancelled_ && !tooLarge && result == CURLE_OK && flushed;
        if (succeeded) delegate_->didFinishDownloading(path);
        std::remove(path.c_str());
        std::fclose(file_);
        file_ = nullptr;
        if (cancelled_) {
            complete(std::nullopt, UrlError{UrlError::kCancelled, "cancelled", UrlError::Cause::cancelled});
        } else if (tooLarge) {
            complete(std::nullopt, UrlError{UrlError::kTooLarge,
                                            "The download is larger than the expected " +
                                                std::to_string(*request_.maxBytes) + " bytes",
                                            UrlError::Cause::tooLarge});
        } else if (!succeeded) {
            const CURLcode failure = result == CURLE_OK ? CURLE_WRITE_ERROR : result;
            std::string message = curl_easy_strerror(failure);
            if (failure == CURLE_WRITE_ERROR && writeErrno_) message += std::string(": ") + std::strerror(writeErrno_);
            complete(std::nullopt, UrlError{static_cast<int>(failure), std::move(message), causeOf(failure, writeErrno_)});
        } else {
            complete(UrlResponse{static_cast<int>(status),
                                 length >= 0 ? std::optional<std::int64_t>(length) : std::nullopt},
                     std::nullopt);
        }
    }

    void complete(const std::optional<UrlResponse>& response, const std::optional<UrlError>& error) {
        {
            std::lock_guard lock(mutex_);
            if (completed_) return;
            completed_ = true;
        }
        delegate_->didComplete(response, error);
    }

    UrlDownloadRequest request_;
    std::shared_ptr<UrlDownloadDelegate> delegate_;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    bool tooLarge_ = false;  // transfer thread only
    int writeErrno_ = 0;     // transfer thread only: why the body could not be written
    bool started_ = false;
    bool completed_ = false;
    CURL* curl_ = nullptr;
    std::FILE* file_ = nullptr;
    std::int64_t received_ = 0;
};

}  // namespace

CurlUrlDownloader::CurlUrlDownloader() = default;

std::unique_ptr<UrlDownloadTask> CurlUrlDownloader::downloadTask(const UrlDownloadRequest& request,
                                                                 std::shared_ptr<UrlDownloadDelegate> delegate) {
    // libcurl's set-up starts its TLS library, which stays resident: only a first download pays.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<CurlTask>(request, std::move(delegate));
}

}  // namespace vantrel::platform::linux_net
