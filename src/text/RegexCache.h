#pragma once

#include <unicode/regex.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel {

// Option bits as the pattern tables write them; each maps onto the ICU flag of the same meaning.
using RegexOptions = std::uint32_t;
inline constexpr RegexOptions kRegexNoOptions = 0;
inline constexpr RegexOptions kRegexCaseInsensitive = 1;
inline constexpr RegexOptions kRegexAllowCommentsAndWhitespace = 2;
inline constexpr RegexOptions kRegexIgnoreMetacharacters = 4;
inline constexpr RegexOptions kRegexDotMatchesLineSeparators = 8;
inline constexpr RegexOptions kRegexAnchorsMatchLines = 16;
inline constexpr RegexOptions kRegexUseUnixLineSeparators = 32;
inline constexpr RegexOptions kRegexUseUnicodeWordBoundaries = 64;

// The one process-wide store of compiled patterns. Every distinct (options, pattern) pair is
// compiled once and kept for the life of the process: the entries are the stages' fixed patterns
// plus those built from the user's protected words, so the store stays small. Compiled patterns
// are immutable and shared between threads; callers make their own matcher for every use.
class RegexCache {
public:
    static RegexCache& shared();

    // Nothing when the pattern does not compile. Failures are not remembered, so a bad pattern
    // is compiled again at its next use.
    std::shared_ptr<const icu::RegexPattern> compiled(std::string_view pattern, RegexOptions options);

    std::size_t size() const;

    // "<options>|<pattern>": the key under which an entry is stored.
    static std::string key(std::string_view pattern, RegexOptions options);

private:
    RegexCache() = default;

    // Held only for the lookup and the insertion, never while compiling.
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const icu::RegexPattern>> entries_;
};

}  // namespace vantrel
