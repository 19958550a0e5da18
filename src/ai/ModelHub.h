#pragma once

#include "ai/TamrinSize.h"

#include <string>

namespace vantrel {

// Where the tier files come from and what they must hash to. The digests are release data: the
// SHA-256 of each tier's published file. Tests point the hub at a loopback server with digests of
// their own.
struct ModelHub {
    static constexpr std::string_view kLiteSHA256 = "48db74b86a7e5f1d177f8efbf9929aa3e42bdb07bdc338c14a380a90cd98bde6";
    static constexpr std::string_view kProSHA256 = "e0801cbda7e2f3fd00bea4d73b53b422b14b13aa130e778f6414b6b641920b7e";

    std::string baseURL{kDefaultModelHubBaseURL};  // ends in "/"
    std::string liteSHA256{kLiteSHA256};
    std::string proSHA256{kProSHA256};

    const std::string& expectedDigest(TamrinSize size) const { return size == TamrinSize::lite ? liteSHA256 : proSHA256; }
    std::string url(TamrinSize size) const { return downloadURL(size, baseURL); }
};

}  // namespace vantrel
