#pragma once

#include "text/RegexCache.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One match: UTF-16 ranges into the searched text. Group 0 is the whole match; a group that took
// no part in the match has the range (-1, -1).
struct RegexMatch {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> groups;

    bool hasGroup(int n) const;
    icu::UnicodeString group(const icu::UnicodeString& text, int n) const;
};

// What a replacement does to the letter case at a sentence start.
enum class SentenceStartCase {
    asReplaced,  // insert exactly what the replacement gives
    // When the match opens a sentence with a capital letter, the text that takes its place opens
    // with a capital too: dropping "So" from "So we went" leaves "We went", not "we went".
    keep,
};

// A compiled ICU pattern taken from the shared cache, with the operations the stages need. Cheap to
// copy. Every operation runs its own matcher, so one Regex may be used from many threads.
//
// Each match operation carries a work limit: a pattern that would take pathologically long on some
// input gives up instead of stalling the caller, and the operation then reports no match (a
// replacement leaves the text unchanged).
class Regex {
public:
    // The cached pattern, or nothing when it does not compile.
    static std::optional<Regex> cached(std::string_view pattern, RegexOptions options = kRegexNoOptions);
    // For the fixed patterns of the code: one that does not compile is a programming error.
    static Regex constant(std::string_view pattern, RegexOptions options = kRegexNoOptions);

    // `literal` written so that every character matches itself.
    static std::string escaped(std::string_view literal);

    std::vector<RegexMatch> allMatches(const icu::UnicodeString& text) const;
    // The same, or nothing when the matcher gave up before the end of the text: for a caller that
    // must not read "no match" where the text was not searched.
    std::optional<std::vector<RegexMatch>> completeMatches(const icu::UnicodeString& text) const;
    std::optional<RegexMatch> firstMatch(const icu::UnicodeString& text, std::int32_t from = 0) const;
    bool matchesIn(const icu::UnicodeString& text) const;
    // A match that begins exactly at `at` (the pattern is anchored there).
    std::optional<RegexMatch> matchAt(const icu::UnicodeString& text, std::int32_t at) const;

    // Every non-overlapping match, left to right, in one pass, replaced by the expansion of an ICU
    // replacement template ("$1" is group 1, "\$" a dollar sign).
    icu::UnicodeString replacingAll(const icu::UnicodeString& text, const icu::UnicodeString& replacementTemplate,
                                    SentenceStartCase caseRule = SentenceStartCase::asReplaced) const;
    // The same with the replacement computed per match (inserted literally).
    using Replacer = std::function<icu::UnicodeString(const RegexMatch&)>;
    icu::UnicodeString replacingAll(const icu::UnicodeString& text, const Replacer& replacer,
                                    SentenceStartCase caseRule = SentenceStartCase::asReplaced) const;

private:
    explicit Regex(std::shared_ptr<const icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}

    std::shared_ptr<const icu::RegexPattern> pattern_;
};

// Every non-overlapping match of `pattern` (no options) in UTF-8 text, in order; empty when the
// pattern does not compile.
std::vector<std::string> regexMatches(std::string_view utf8, std::string_view pattern);

}  // namespace vantrel
