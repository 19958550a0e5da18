#pragma once

#include "polish/LearnedCorrection.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// How an edit becomes learned corrections: the text as heard and the text as corrected are
// aligned word by word, and the replaced stretches that look like terms worth remembering
// (acronyms, camel-case names, proper names, hyphenated terms, multi-word phrases) are kept.
class CorrectionLearning {
public:
    // The pairs worth learning, in order, each (lower-cased) pair once.
    static std::vector<LearnedCorrectionCandidate> extractCandidates(std::string_view before, std::string_view after);

    // Letters and digits, with apostrophes, periods, underscores and hyphens inside a token.
    static std::vector<std::string> tokenizeForCorrections(std::string_view text);

    // Longest common subsequence of the two token lists (ignoring letter case); every stretch
    // where both sides changed becomes one (heard tokens, corrected tokens) pair. Pure insertions
    // and deletions give nothing.
    static std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> alignTokens(
        const std::vector<std::string>& heard, const std::vector<std::string>& corrected);

    static bool isAcceptableCandidate(std::string_view heard, std::string_view corrected);
    static bool isInterestingTerm(std::string_view text);
};

}  // namespace vantrel
