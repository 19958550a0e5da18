/*
 * Turns one edit into pairs of replaced wording. Both texts are cut into tokens and aligned
 * without regard to case; each stretch that differs on both sides is joined into a phrase and put
 * through the acceptance filter. What passes is returned in text order, without repeats. The
 * functions hold no state of their own between calls.
 */
#include "polish/CorrectionLearning.h"

#include "polish/PolishUtilities.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>
#include <array>
#include <set>

namespace vantrel {
namespace {

// Both lengths count graphemes after trimming and bind both sides of a pair, so a two-letter heard
// word is refused whatever it was corrected to.
constexpr std::int32_t kMinLength = 3;
constexpr std::int32_t kMaxLength = 60;
constexpr std::size_t kMaxWords = 4;
constexpr std::size_t kMaxWordDifference = 2;
// The alignment table has one cell per pair of tokens. Beyond this many cells (an edit of a long
// archived dictation) the unchanged start and end are set aside first; if the table is still too
// large the edit teaches nothing rather than taking the memory of the process.
constexpr std::size_t kMaxAlignmentCells = 1u << 20;

std::string joined(const std::vector<std::string>& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        out += t;
    }
    return text::trimmed(out);
}

// Links, addresses and long numbers are data, not vocabulary.
bool holdsData(std::string_view s) {
    static constexpr std::string_view kLinkOrAddress = R"(https?://|www\.|\S+@\S+\.\S+)";
    // The run of digits has to stand between word boundaries: "12345" counts as data, while "2024"
    // and "A12345" do not.
    static constexpr std::string_view kLongNumber = R"(\b\d{5,}\b)";
    const icu::UnicodeString u = text::fromUtf8(s);
    if (auto link = Regex::cached(kLinkOrAddress, kRegexCaseInsensitive); link && link->matchesIn(u)) return true;
    if (auto number = Regex::cached(kLongNumber); number && number->matchesIn(u)) return true;
    return false;
}

}  // namespace

std::vector<std::string> CorrectionLearning::tokenizeForCorrections(std::string_view text) {
    std::vector<std::string> tokens;
    // A token has to open with a letter or digit, so a leading quote or dash is left out, while
    // "node.js" and "e-mail" stay whole.
    auto regex = Regex::cached(R"([\p{L}\p{N}][\p{L}\p{N}'’._-]*)");
    if (!regex) return tokens;
    const icu::UnicodeString u = text::fromUtf8(text);
    for (const auto& m : regex->allMatches(u)) tokens.push_back(text::toUtf8(m.group(u, 0)));
    return tokens;
}

std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> CorrectionLearning::alignTokens(
    const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // The lower-cased copies serve comparison only; the runs take their spelling from a and b. A
    // change of case alone ("github" to "GitHub") therefore aligns as equal and gives no pair.
    std::vector<std::string> la, lb;
    for (const auto& t : a) la.push_back(text::lowercased(t));
    for (const auto& t : b) lb.push_back(text::lowercased(t));
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // L[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
    // extra row and column of zeros stand for an empty rest, and filling from the end lets the
    // walk below go forward.
    std::vector<std::vector<std::uint32_t>> L(n + 1, std::vector<std::uint32_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = la[i] == lb[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);

    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs;
    std::vector<std::string> heardRun, correctedRun;
    auto emit = [&] {
        if (!heardRun.empty() && !correctedRun.empty()) pairs.emplace_back(heardRun, correctedRun);
        heardRun.clear();
        correctedRun.clear();
    };
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        // A match closes the open run. For "call jon smith now" and "call John Smyth now", "call"
        // matches, both new names and then both old ones are collected, and "now" emits ("jon
        // smith", "John Smyth").
        if (i < n && j < m && la[i] == lb[j]) {
            emit();
            ++i;
            ++j;
        } else if (i >= n || (j < m && L[i][j + 1] >= L[i + 1][j])) {
            correctedRun.push_back(b[j++]);  // on a tie the edited token is taken first
        } else {
            heardRun.push_back(a[i++]);
        }
    }
    // A change at the very end has no match after it to close its run.
    emit();
    return pairs;
}

bool CorrectionLearning::isInterestingTerm(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kTermPatterns{
        R"(\b[A-Z]{2,8}\b)",                             // acronym
        R"(\b[A-Z][a-z]+[A-Z][A-Za-z]+\b)",              // camel case
        R"(\b[A-Z][a-z]+(?:\s+[A-Z][a-z]+)+\b)",         // two or more capitalised words
        R"(\b[A-Za-z]+-[A-Za-z0-9]+(?:-[A-Za-z0-9]+)*\b)",  // hyphenated term
    };
    const icu::UnicodeString u = text::fromUtf8(text);
    // One pattern matching anywhere is enough, and letter case counts: "New York" passes, "new
    // york" does not.
    for (std::string_view pattern : kTermPatterns)
        if (auto regex = Regex::cached(pattern); regex && regex->matchesIn(u)) return true;
    return false;
}

bool CorrectionLearning::isAcceptableCandidate(std::string_view heardIn, std::string_view correctedIn) {
    const std::string heard = text::trimmed(heardIn);
    const std::string corrected = text::trimmed(correctedIn);
    for (const auto* side : {&heard, &corrected}) {
        const std::int32_t length = text::graphemeCount(text::fromUtf8(*side));
        if (length < kMinLength || length > kMaxLength) return false;
    }
    if (text::lowercased(heard) == text::lowercased(corrected)) return false;
    if (holdsData(heard) || holdsData(corrected)) return false;
    const std::size_t heardWords = text::spaceWordCount(heard);
    const std::size_t correctedWords = text::spaceWordCount(corrected);
    if (heardWords > kMaxWords || correctedWords > kMaxWords) return false;
    // The smaller count is taken from the larger because the unsigned difference would wrap
    // around. Two words may become four, but one may not.
    if ((heardWords > correctedWords ? heardWords - correctedWords : correctedWords - heardWords) > kMaxWordDifference)
        return false;
    // A correction of several words needs no term in it. A single word does, on either side:
    // "jason" to "JSON" passes, "jon" to "john" does not.
    return isInterestingTerm(corrected) || correctedWords >= 2 || isInterestingTerm(heard);
}

std::vector<LearnedCorrectionCandidate> CorrectionLearning::extractCandidates(std::string_view before,
                                                                              std::string_view after) {
    std::vector<LearnedCorrectionCandidate> candidates;
    const auto a = tokenizeForCorrections(before);
    const auto b = tokenizeForCorrections(after);
    if (a.empty() || b.empty()) return candidates;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs;
    if (a.size() * b.size() <= kMaxAlignmentCells) {
        pairs = alignTokens(a, b);
    } else {
        std::size_t head = 0;
        while (head < a.size() && head < b.size() && text::lowercased(a[head]) == text::lowercased(b[head])) ++head;
        std::size_t tail = 0;
        // Leaving out the head here keeps the two ends from claiming the same token, as in "x"
        // against "x x", and keeps the ranges below valid.
        while (tail < a.size() - head && tail < b.size() - head &&
               text::lowercased(a[a.size() - 1 - tail]) == text::lowercased(b[b.size() - 1 - tail]))
            ++tail;
        const std::vector<std::string> midA(a.begin() + static_cast<std::ptrdiff_t>(head),
                                            a.end() - static_cast<std::ptrdiff_t>(tail));
        const std::vector<std::string> midB(b.begin() + static_cast<std::ptrdiff_t>(head),
                                            b.end() - static_cast<std::ptrdiff_t>(tail));
        if (midA.size() * midB.size() > kMaxAlignmentCells) return candidates;
        pairs = alignTokens(midA, midB);
    }
    std::set<std::string> seen;
    for (const auto& [heardTokens, correctedTokens] : pairs) {
        const std::string heard = joined(heardTokens);
        const std::string corrected = joined(correctedTokens);
        if (!isAcceptableCandidate(heard, corrected)) continue;
        // Pairs differing only in case share a key, and the first spelling is kept. The arrow
        // cannot occur in a token, so it divides the two sides without ambiguity.
        if (!seen.insert(text::lowercased(heard) + "\u2192" + text::lowercased(corrected)).second) continue;
        candidates.push_back({heard, corrected});
    }
    return candidates;
}

}  // namespace vantrel
