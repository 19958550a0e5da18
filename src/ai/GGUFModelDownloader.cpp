#include "ai/GGUFModelDownloader.h"

#include "ai/FileDigest.h"
#include "ai/GGUFDownloadDelegate.h"
#include "ai/GGUFDownloadError.h"
#include "ai/ModelFileCheck.h"
#include "app/Logger.h"
#include "app/Uuid.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "platform/TransferFiles.h"
#include "platform/UrlDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace vantrel {
namespace {

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Holds the lock on the placed body while it is hashed and moved, so that a sweep of leftover
// transfers at another start leaves it alone.
class TransferLock {
public:
    explicit TransferLock(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) platform::lockTransferFile(fd_);
    }
    ~TransferLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TransferLock(const TransferLock&) = delete;
    TransferLock& operator=(const TransferLock&) = delete;

private:
    int fd_;
};

}  // namespace

std::string GGUFModelDownloader::temporaryPrefix(const std::filesystem::path& destination) {
    return "." + destination.filename().string() + ".download-";
}

std::filesystem::path GGUFModelDownloader::temporaryFile(const std::filesystem::path& destination) {
    return destination.parent_path() / (temporaryPrefix(destination) + Uuid::random().string());
}

std::vector<std::filesystem::path> GGUFModelDownloader::removeLeftovers(const std::filesystem::path& destination) {
    std::vector<std::filesystem::path> removed;
    const auto folder = destination.parent_path();
    for (const std::string& prefix : {std::string(platform::kTransferFilePrefix), temporaryPrefix(destination)}) {
        for (auto& file : platform::removeLeftoverTransferFiles(folder, prefix)) {
            Logger::info("Removed the leftover of an interrupted Vantrel AI model download: " + file.filename().string(),
                         Logger::Category::llm);
            removed.push_back(std::move(file));
        }
    }
    return removed;
}

void GGUFModelDownloader::download(LocalModelTier tier, const std::filesystem::path& destination,
                                   const Progress& progress, const ModelHub& hub,
                                   const std::shared_ptr<CancellationToken>& cancellation) {
    const auto loader = platform::Platform::current().urlDownloader;
    if (!loader) throw GGUFDownloadError::downloadFailed("no URL loader is installed");
    if (cancellation && cancellation->isCancelled()) throw GGUFDownloadError::cancelled();
    removeLeftovers(destination);

    const std::filesystem::path temporary = temporaryFile(destination);
    auto delegate = std::make_shared<GGUFDownloadDelegate>(temporary, progress);
    // Shared with the cancel handler, which may run on another thread until it is unregistered.
    platform::UrlDownloadRequest request{hub.url(tier), destination.parent_path(), {}};
    request.maxBytes = static_cast<std::int64_t>(hub.maxDownloadBytes(tier));
    std::shared_ptr<platform::UrlDownloadTask> task = loader->downloadTask(request, delegate);

    try {
        {
            CancellationToken::Registration registration;
            if (cancellation) registration = cancellation->onCancel([task] { task->cancel(); });
            task->resume();
            delegate->waitForOutcome();
        }
        if (progress) progress(1.0);

        const TransferLock lock(temporary);
        const std::string expected = platform::asciiLowercased(hub.expectedDigest(tier));
        const auto actual = sha256OfFile(temporary);
        if (!actual) throw GGUFDownloadError::checksumMismatch(hub.expectedDigest(tier), "<unreadable>");
        if (platform::asciiLowercased(*actual) != expected) throw GGUFDownloadError::checksumMismatch(expected, platform::asciiLowercased(*actual));
        // Hashing a large file takes a while; a cancel that came meanwhile still keeps the old model.
        if (cancellation && cancellation->isCancelled()) throw GGUFDownloadError::cancelled();

        // A rename within one folder replaces the old model atomically: readers see the old file
        // or the new one, never a partial one.
        std::error_code ec;
        std::filesystem::rename(temporary, destination, ec);
        if (ec) throw GGUFDownloadError::writeFailed(ec.message(), ec == std::errc::no_space_on_device);
        // Just hashed: the first load need not hash it again.
        ModelFileCheck::remember(destination, *actual);
        ModelFileCheck::removeKeptAside(destination);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
}

}  // namespace vantrel
