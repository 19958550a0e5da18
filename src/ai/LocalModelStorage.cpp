// Where the tier files live and when they count as present.
#include "ai/LocalModelService.h"

#include "ai/GGUFModelDownloader.h"
#include "ai/ModelFileCheck.h"
#include "app/Logger.h"
#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/TransferFiles.h"
#include "platform/UrlDownloader.h"

#include <sys/statvfs.h>

#include <cstdlib>

namespace vantrel {

namespace fs = std::filesystem;

fs::path LocalModelService::modelRoot() {
    auto& paths = platform::Platform::paths();
    fs::path caches = paths.caches();
    // Without this fallback an empty caches path would make every tier path relative to the
    // working directory.
    return caches.empty() ? paths.temporary() : caches;
}

fs::path LocalModelService::modelDirectory(LocalModelTier tier) {
    return modelRoot() / kModelsFolderName / kOwnModelsFolderName / tierName(tier);
}

fs::path LocalModelService::modelFile(LocalModelTier tier) { return modelDirectory(tier) / kModelFileName; }

void LocalModelService::ensureModelDirectory(LocalModelTier tier) {
    std::error_code ec;
    // The error code becomes an exception here, so a normal return means the folder is ready.
    if (!platform::createPrivateFolders(modelDirectory(tier), ec))
        throw fs::filesystem_error("cannot create the model folder", modelDirectory(tier), ec);
}

std::size_t LocalModelService::sweepLeftoverTransfers() {
    std::size_t removed = 0;
    for (const auto& entry : kLocalModelTiers) removed += GGUFModelDownloader::removeLeftovers(modelFile(entry.tier)).size();
    return removed;
}

// An empty result lets the load go ahead; a string is the reason it must not. A file given by path
// is passed first, then there are three outcomes: verified, unreadable and left in place, or
// damaged and moved aside. Once moved, the file no longer counts as on disk, so the tier needs a
// new download.
std::optional<std::string> LocalModelService::checkTierFile(LocalModelTier tier, const ModelHub& hub) {
    if (const auto path = smokeTestModelPath()) {
        Logger::info("Vantrel AI model given by " + std::string(kSmokeTestModelVariable) + " (" + *path +
                         "); a file given by path has no published digest, so it is loaded unchecked",
                     Logger::Category::llm);
        return std::nullopt;
    }
    const fs::path file = modelFile(tier);
    const auto result = ModelFileCheck::verify(file, hub.expectedDigest(tier), hub.publishedBytes(tier));
    if (result.verified) {
        // A result can be verified without `hashed` being set; only a check that hashed the file
        // is logged.
        if (result.hashed) Logger::info("Vantrel AI model file verified (" + std::string(tierName(tier)) + ")", Logger::Category::llm);
        if (ModelFileCheck::removeKeptAside(file))
            Logger::info("Removed the damaged copy of the " + std::string(tierName(tier)) + " model: a verified one is in place",
                         Logger::Category::llm);
        return std::nullopt;
    }
    if (result.unreadable) {
        // A failing disk or a permission says nothing about the content: moving the file aside
        // would throw away a sound model and its download.
        const std::string problem = "the " + std::string(tierName(tier)) + " model file could not be read (" +
                                    result.problem + "); it is left in place";
        Logger::error("Vantrel AI model not loaded: " + problem, Logger::Category::llm);
        return problem;
    }
    // The other tier's kept copy is deleted only after this move succeeds. If the move fails, the
    // damaged file stays under its normal name, and the message says so.
    const auto aside = ModelFileCheck::keepAside(file);
    // Each copy is a gigabyte or more: only the latest one stays for the user to look at.
    if (aside)
        for (const auto& entry : kLocalModelTiers)
            if (entry.tier != tier) ModelFileCheck::removeKeptAside(modelFile(entry.tier));
    const std::string problem = "the " + std::string(tierName(tier)) + " model file is damaged (" + result.problem + "); " +
                                (aside ? "kept aside as " + aside->filename().string() : "it could not be moved aside") +
                                "; download again";
    Logger::error("Vantrel AI model not loaded: " + problem, Logger::Category::llm);
    return problem;
}

bool LocalModelService::isCompleteModelFile(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    // The limit itself is too small: 499,999,999 bytes is incomplete, 500,000,000 passes. Only the
    // size is tested here; the content is left to checkTierFile.
    return !ec && size > kLargestIncompleteFileBytes;
}

std::optional<std::string> LocalModelService::smokeTestModelPath() {
    // Read on every call: a test may set or clear it at any time.
    const char* value = std::getenv(kSmokeTestModelVariable);
    if (!value || !*value) return std::nullopt;
    std::error_code ec;
    // An error while looking also yields false, so a path that cannot be examined is treated as if
    // the variable were not set.
    if (!fs::exists(value, ec)) return std::nullopt;
    return std::string(value);
}

bool LocalModelService::isTierOnDisk(LocalModelTier tier) {
    // With a file given by path, both tiers count as on disk, so firstTierOnDisk answers lite, and
    // modelPath returns that same file for either tier.
    return smokeTestModelPath().has_value() || isCompleteModelFile(modelFile(tier));
}

std::string LocalModelService::modelPath(LocalModelTier tier) {
    if (auto path = smokeTestModelPath()) return *path;
    return modelFile(tier).string();
}

std::optional<LocalModelTier> LocalModelService::firstTierOnDisk() {
    for (const auto& entry : kLocalModelTiers)
        if (isTierOnDisk(entry.tier)) return entry.tier;
    return std::nullopt;
}

bool LocalModelService::hasEnoughMemory() {
    // 0 means the system could not tell; like a failed query, that lets the model through.
    const std::uint64_t memory = platform::Platform::systemInfo().physicalMemoryBytes();
    // The limit is inclusive: exactly 8,589,934,592 bytes passes, one byte less does not.
    return memory == 0 || memory >= kMinimumMemoryBytes;
}

std::optional<std::uint64_t> LocalModelService::availableDiskSpace(const fs::path& folder) {
    if (folder.empty()) return std::nullopt;
    // A relative folder has to become absolute first, or the climb below would run out at an empty
    // path instead of reaching a real ancestor.
    fs::path probe = folder.is_absolute() ? folder : fs::absolute(folder);
    std::error_code ec;
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present it tries /a/b/c,
    // /a/b, then /a. The root is its own parent, which is what ends the loop when nothing can be
    // found.
    while (!fs::exists(probe, ec)) {
        if (probe == probe.parent_path()) return std::nullopt;
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying: 2,000,000 blocks of 4,096 bytes are 8,192,000,000 bytes, more than 32
    // bits can hold.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

LlamaCppConfig LocalModelService::configuration(const std::string& path) {
    LlamaCppConfig config;
    config.modelPath = path;
    config.contextSize = kContextSize;
    config.gpuLayers = kAllGpuLayers;  // the CPU build offloads nothing whatever this asks
    config.threads = 0;
    // One sequence is enough because the service runs one generation at a time.
    config.parallelSequences = 1;
    config.useMmap = true;
    config.useMlock = false;
    config.useGpu = true;
    return config;
}

}  // namespace vantrel
