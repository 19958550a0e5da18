#pragma once

#include "platform/UrlDownloader.h"

namespace vantrel::platform::linux_net {

// Downloads over libcurl (HTTPS, redirects within HTTPS). Each task runs its transfer on its own
// thread and delivers the delegate's events there.
class CurlUrlDownloader final : public UrlDownloader {
public:
    CurlUrlDownloader();
    std::unique_ptr<UrlDownloadTask> downloadTask(const UrlDownloadRequest& request,
                                                  std::shared_ptr<UrlDownloadDelegate> delegate) override;
};

}  // namespace vantrel::platform::linux_net
