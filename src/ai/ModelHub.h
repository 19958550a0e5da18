#pragma once

#include "ai/LocalModelTiers.h"

#include <cstdint>
#include <string>

namespace vantrel {

// Where the tier files come from and what they must hash to. The digests are release data: the
// SHA-256 of each tier's published file. Tests point the hub at a loopback server with digests of
// their own.
struct ModelHub {
    static constexpr std::string_view kLiteSHA256 = "48db74b86a7e5f1d177f8efbf9929aa3e42bdb07bdc338c14a380a90cd98bde6";
    static constexpr std::string_view kProSHA256 = "e0801cbda7e2f3fd00bea4d73b53b422b14b13aa130e778f6414b6b641920b7e";

    // A download may run past the file's size by this much before it is stopped (a server that
    // pads or repeats a few bytes still ends in a digest mismatch, not in a full disk).
    static constexpr std::uint64_t kDownloadMarginBytes = 1'048'576;

    std::string baseURL{kDefaultModelHubBaseURL};  // ends in "/"
    std::string liteSHA256{kLiteSHA256};
    std::string proSHA256{kProSHA256};
    // The published size of each tier's file in bytes; 0 when it is not recorded here. The digest
    // decides whether a file is the published one; a known size only rejects a wrong file sooner.
    std::uint64_t liteBytes = 0;
    std::uint64_t proBytes = 0;

    const std::string& expectedDigest(LocalModelTier tier) const { return tier == LocalModelTier::lite ? liteSHA256 : proSHA256; }
    std::uint64_t publishedBytes(LocalModelTier tier) const { return tier == LocalModelTier::lite ? liteBytes : proBytes; }
    // The most a download of the tier may write: the published size and a margin, or, where the
    // size is not recorded, the free space a download of the tier requires (more than the file).
    std::uint64_t maxDownloadBytes(LocalModelTier tier) const {
        const std::uint64_t published = publishedBytes(tier);
        return published != 0 ? published + kDownloadMarginBytes : info(tier).requiredFreeBytes;
    }
    std::string url(LocalModelTier tier) const { return downloadURL(tier, baseURL); }
};

}  // namespace vantrel
