#pragma once

#include "ai/CancellationToken.h"
#include "ai/LocalModelTiers.h"
#include "ai/ModelHub.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

// Fetches one tier's GGUF file through the platform's URL loader, with progress and cancel.
class GGUFModelDownloader {
public:
    using Progress = std::function<void(double)>;

    // Downloads the tier's file from `hub` to `destination`. The body lands in a hidden temporary
    // file beside the destination, is hashed there and replaces the destination only when its
    // digest matches the hub's expected one, so a bad or cancelled download never removes an older
    // model and leaves no file behind. Progress fractions (0 to 1) arrive on the loader's thread;
    // the last one of a successful download is 1.0, before verification. A body longer than the
    // hub allows for the tier is stopped (ModelHub::maxDownloadBytes). Blocks the calling thread;
    // throws GGUFDownloadError.
    static void download(LocalModelTier tier, const std::filesystem::path& destination, const Progress& progress,
                         const ModelHub& hub = {}, const std::shared_ptr<CancellationToken>& cancellation = nullptr);

    // "." + the destination's file name + ".download-" + a new upper-case UUID, in its folder.
    static std::filesystem::path temporaryFile(const std::filesystem::path& destination);
    static std::string temporaryPrefix(const std::filesystem::path& destination);
};

}  // namespace vantrel
