#pragma once

#include "ai/CancellationToken.h"
#include "ai/LocalModelTiers.h"
#include "ai/ModelHub.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // Removes, beside `destination`, the partial files of downloads killed with their process:
    // those no running transfer holds locked (a running one, here or in another process, keeps
    // its file). Each start of a download runs it, so whichever program starts the next one (the
    // application or vantrel-cli) clears what an earlier one left. The removed paths, each logged.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& destination);
};

}  // namespace vantrel
