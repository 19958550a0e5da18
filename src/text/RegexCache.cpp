/*
 * Keeps compiled ICU patterns in one process-wide table, so that a pattern is normally compiled
 * once for each set of options. The mutex guards the table but is not held while compiling, and
 * callers share ownership of what they get.
 */
#include "text/RegexCache.h"

#include "text/Unicode.h"

#include <unicode/regex.h>
#include <unicode/uregex.h>

#include <array>
#include <utility>

namespace vantrel {
namespace {

constexpr std::array<std::pair<RegexOptions, uint32_t>, 7> kIcuFlags{{
    {kRegexCaseInsensitive, UREGEX_CASE_INSENSITIVE},
    {kRegexAllowCommentsAndWhitespace, UREGEX_COMMENTS},
    {kRegexIgnoreMetacharacters, UREGEX_LITERAL},
    {kRegexDotMatchesLineSeparators, UREGEX_DOTALL},
    {kRegexAnchorsMatchLines, UREGEX_MULTILINE},
    {kRegexUseUnixLineSeparators, UREGEX_UNIX_LINES},
    {kRegexUseUnicodeWordBoundaries, UREGEX_UWORD},
}};

uint32_t icuFlags(RegexOptions options) {
    uint32_t flags = 0;
    // A bit with no row in the table is ignored.
    for (const auto& [bit, flag] : kIcuFlags)
        if (options & bit) flags |= flag;
    return flags;
}

}  // namespace

RegexCache& RegexCache::shared() {
    static RegexCache* cache = new RegexCache();  // never destroyed: stages may run during exit
    return *cache;
}

// The options come first as digits, so the first bar ends them and a bar in the pattern cannot
// blur two keys: "2|a|b" is options 2 with "a|b".
std::string RegexCache::key(std::string_view pattern, RegexOptions options) {
    std::string k = std::to_string(options);
    k += '|';
    k.append(pattern);
    return k;
}

std::shared_ptr<const icu::RegexPattern> RegexCache::compiled(std::string_view pattern, RegexOptions options) {
    std::string k = key(pattern, options);
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(k); it != entries_.end()) return it->second;
    }
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<const icu::RegexPattern> fresh(
        icu::RegexPattern::compile(text::fromUtf8(pattern), icuFlags(options), parseError, status));
    // A failure is not stored, so the same bad pattern is compiled again on the next call.
    if (U_FAILURE(status) || !fresh) return nullptr;
    // Two threads may both have compiled this key; the later one replaces the entry, and the
    // earlier caller's pointer stays valid.
    std::lock_guard lock(mutex_);
    entries_[std::move(k)] = fresh;
    return fresh;
}

std::size_t RegexCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vantrel
