/*
 * Judges whether a model's output still says what its source said. The two validators check the
 * form of the output first and compare words last, and stop at the first failure, which they log.
 * Both end in semanticRelevance, which compares the sets of important words in the two texts and
 * has separate limits for polishing and rewriting. Only the polish validator also calls
 * dropsImportantContent, which weighs length, negations and numbers. Word comparisons use
 * normalised tokens, so a change of case or of a plural ending is not a loss.
 */
#include "ai/output/LLMOutputSanitizer.h"

#include "ai/output/SanitizerWordLists.h"
#include "app/Logger.h"
#include "text/Regex.h"
#include "text/Structure.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace vantrel::LLMOutputSanitizer {
namespace {

constexpr std::array<std::string_view, 10> kLeakageMarkers{
    "return only", "no preamble", "preserve meaning", "sound like a friendly colleague", "fix spelling",
    "example 1",   "input:",      "output:",          "text to rewrite:",                "text:",
};

constexpr std::array<std::string_view, 2> kLeakageExamples{
    "I'd love to meet next week if you're available.",
    "The API response time is 200ms but sometimes it fails.",
};

constexpr std::array<std::string_view, 31> kNumberWords{
    "zero",    "one",     "two",      "three",    "four",     "five",      "six",     "seven",
    "eight",   "nine",    "ten",      "eleven",   "twelve",   "thirteen",  "fourteen", "fifteen",
    "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",    "forty",   "fifty",
    "sixty",   "seventy", "eighty",   "ninety",   "hundred",  "thousand",  "million",
};

// Compared with tokens that have lost a plural ending, so units are listed in the singular:
// "cents" arrives as "cent".
constexpr std::array<std::string_view, 20> kNumberContextWords{
    "am",   "pm",     "dollar", "cent",   "percent",   "january", "february", "march",    "april",  "may",
    "june", "july",   "august", "september", "october", "november", "december", "budget", "version", "build",
};

// Decides only whether validateRewriteOutput logs a note. No rewrite is turned down for its first
// character.
constexpr std::array<std::string_view, 16> kRewriteLeadCharacters{"[", "#", "-", "*", "•", "|", "0", "1",
                                                                  "2", "3", "4", "5", "6", "7", "8", "9"};

std::set<std::string> importantWords(const std::vector<std::string>& tokens) {
    std::set<std::string> out;
    for (const auto& t : tokens)
        if (isImportantWord(t)) out.insert(t);
    return out;
}

SemanticRelevanceResult rejected(std::string reason, double ratio = 0.0, int introduced = 0) {
    return SemanticRelevanceResult{false, std::move(reason), ratio, introduced, false};
}

// near marks a narrow pass. semanticRelevance sets it when a source of three to five important
// words keeps just one, and when the overlap is from 0.55 up to 0.65.
SemanticRelevanceResult accepted(double ratio, int introduced, bool near = false) {
    return SemanticRelevanceResult{true, std::nullopt, ratio, introduced, near};
}

bool startsWithCapitalOrNumber(const icu::UnicodeString& out) {
    // Looks at the first code point of the grapheme, so a capital followed by a combining accent
    // still counts. The mask covers all Unicode number categories, not just ASCII digits. Callers
    // must have turned away empty text.
    const UChar32 c = text::firstGrapheme(out).char32At(0);
    return u_hasBinaryProperty(c, UCHAR_UPPERCASE) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

bool endsWithSentencePunctuation(const icu::UnicodeString& out) {
    const icu::UnicodeString last = text::lastGrapheme(out);
    // A closing bracket is a valid end, as "[" is a valid start in validatePolishOutput.
    return last == u"." || last == u"!" || last == u"?" || last == u"]";
}

// (single-character chunks, chunks) of the text split at blanks.
std::pair<int, int> fragmentCounts(const icu::UnicodeString& out) {
    int chunks = 0;
    int single = 0;
    for (int32_t i = 0; i < out.length();) {
        while (i < out.length() && out.charAt(i) == u' ') ++i;
        const int32_t start = i;
        while (i < out.length() && out.charAt(i) != u' ') ++i;
        // Blanks at the end of the text leave an empty chunk, which must not be counted.
        if (i == start) continue;
        ++chunks;
        if (text::graphemeCount(icu::UnicodeString(out, start, i - start)) == 1) ++single;
    }
    return {single, chunks};
}

bool tooFragmented(const icu::UnicodeString& out, int& single, int& chunks) {
    std::tie(single, chunks) = fragmentCounts(out);
    // Needs at least five chunks and more than 40 percent single characters: 2 of 5 pass, 3 of 5
    // fail. Testing the count first also avoids dividing by zero.
    return chunks > 4 && static_cast<double>(single) / chunks > 0.4;
}

// Log lines go to the system log, which never carries dictated text: excerpts of the output are
// reported by their length.
std::string excerpt(const icu::UnicodeString& text) {
    return "\"[" + std::to_string(text::graphemeCount(text)) + " characters]\"";
}

void warn(const std::string& message) {
    Logger::log("[WARNING] " + message, Logger::Category::llm, Logger::Type::Default);
}

void note(const std::string& message) {
    Logger::log("[INFO] " + message, Logger::Category::llm, Logger::Type::Info);
}

}  // namespace

bool hasPromptLeakage(std::string_view output) {
    const std::string n = text::normalizedForComparison(output);
    for (auto marker : kLeakageMarkers)
        if (n.find(marker) != std::string::npos) return true;
    // The examples are stored as written and normalised here, so both sides of the search have the
    // same form.
    for (auto example : kLeakageExamples)
        if (n.find(text::normalizedForComparison(example)) != std::string::npos) return true;
    return false;
}

SemanticRelevanceResult semanticRelevance(std::string_view output, std::string_view source, RelevanceMode mode) {
    const std::string out = text::toUtf8(text::trimmed(text::fromUtf8(output)));
    const std::string src = text::toUtf8(text::trimmed(text::fromUtf8(source)));
    // Comes before the test for an empty source, so an empty output is rejected even when there
    // was nothing to compare it with.
    if (out.empty()) return rejected("empty_output");
    if (src.empty()) return accepted(1.0, 0);
    if (hasPromptLeakage(out)) return rejected("prompt_or_example_leakage");
    if (dropsProtectedTerms(src, out)) return rejected("protected_terms_dropped");

    const std::set<std::string> s = importantWords(wordTokens(src));
    const std::set<std::string> o = importantWords(wordTokens(out));
    // Without important words there is nothing to lose, and the ratio below would divide by zero.
    if (s.empty()) return accepted(1.0, 0);
    // u is the number of distinct important words in the source, t how many of them the output
    // keeps, f how many important words are new in the output, and r the kept share. Repeated
    // words count once.
    const int u = static_cast<int>(s.size());
    const int t = static_cast<int>(std::count_if(s.begin(), s.end(), [&](const auto& w) { return o.contains(w); }));
    const int f = static_cast<int>(std::count_if(o.begin(), o.end(), [&](const auto& w) { return !s.contains(w); }));
    const double r = static_cast<double>(t) / u;

    if (mode == RelevanceMode::rewrite) {
        // A rewrite may replace most of a short source's words, so below six the counts are
        // reported but not judged.
        if (u < 6) return accepted(r, f);
        if (t == 0) return f >= 4 ? rejected("rewrite_unrelated_substitution", r, f) : accepted(r, f);
        if (r < 0.25) {
            // New words must clearly outweigh the kept ones. With 12 source words and 2 kept, r is
            // about 0.17 and 6 new words reject. With one kept word, three times t would be only
            // 3, so the limit is set to 4.
            const bool unrelated = t == 1 ? f >= 4 : f >= 3 * t;
            return unrelated ? rejected("rewrite_unrelated_substitution", r, f) : accepted(r, f);
        }
        return accepted(r, f);
    }

    // The limit for new words is 4 up to seven source words, then half the source rounded down: 4
    // for nine words, 10 for twenty. Only the bands between 0.55 and 0.75 below use it.
    const bool introduced = u <= 7 ? f >= 4 : f >= u / 2;
    if (u < 6) {
        if (t == 0) return rejected("no_short_input_content_retained", r, f);
        return accepted(r, f, t == 1 && u >= 3);
    }
    // With ten source words, 5 kept are rejected. 6 or 7 pass if fewer than 5 words are new, and 6
    // is marked as near. From 8 on, new words no longer matter.
    if (r < 0.55) return rejected("low_content_overlap", r, f);
    if (r < 0.65) return introduced ? rejected("unrelated_content_introduced", r, f) : accepted(r, f, true);
    if (r < 0.75) return introduced ? rejected("unrelated_content_introduced", r, f) : accepted(r, f);
    return accepted(r, f);
}

bool dropsImportantContent(std::string_view output, std::string_view source) {
    const auto s = wordTokens(source);
    const auto o = wordTokens(output);
    // Sources under 12 tokens are too short for these ratios, and a user who asked for a summary
    // expects content to go. An output without words returns false here, so callers must catch
    // empty output themselves.
    if (s.size() < 12 || o.empty() || hasConciseRequest(source)) return false;
    const bool selfCorrection = hasSelfCorrection(source);
    if (dropsCriticalContent(source, output, selfCorrection)) return true;

    const double lengthRatio = static_cast<double>(o.size()) / static_cast<double>(s.size());
    const std::set<std::string> important = importantWords(s);
    // With so few important words a single loss would swing the share, so length decides: a source
    // of 20 tokens needs at least 9 in the output.
    if (important.size() <= 5) return lengthRatio < 0.45;
    const std::set<std::string> present(o.begin(), o.end());
    const double retained =
        static_cast<double>(std::count_if(important.begin(), important.end(), [&](const auto& w) { return present.contains(w); })) /
        static_cast<double>(important.size());

    struct Row {
        double shortOutputBound, strictMinimum, minimum;
    };
    // An output shorter than the first bound must keep the stricter share. For a plain source of
    // 20 tokens with 10 important words, an output of 11 tokens has to keep 8 of them, one of 13
    // tokens only 6. A self-correction lowers the limits because the withdrawn words should
    // disappear, but an instruction marker takes precedence over it.
    const Row row = hasInstructionMarker(source) ? Row{0.70, 0.75, 0.65}
                    : selfCorrection             ? Row{0.45, 0.75, 0.45}
                                                 : Row{0.60, 0.75, 0.55};
    return retained < (lengthRatio < row.shortOutputBound ? row.strictMinimum : row.minimum);
}

bool dropsCriticalContent(std::string_view source, std::string_view output, bool selfCorrection) {
    const std::string src = selfCorrection ? textAfterLastCorrection(source) : std::string(source);
    const auto a = wordTokens(src);
    const auto b = wordTokens(output);
    const auto isNegation = [](const std::string& w) { return isListed(kNegationWords, w); };
    // One negation word anywhere in the output is enough. It need not be the same word as in the
    // source.
    if (std::any_of(a.begin(), a.end(), isNegation) && std::none_of(b.begin(), b.end(), isNegation)) return true;
    const auto sourceNumbers = numberTokens(src);
    const auto outputNumbers = numberTokens(output);
    // Each digit run must come back as digits: "10:30" needs both 10 and 30, and a source "3" that
    // became "three" counts as lost.
    if (std::any_of(sourceNumbers.begin(), sourceNumbers.end(), [&](const auto& n) { return !outputNumbers.contains(n); }))
        return true;
    return dropsNumberWords(a, b, output);
}

bool dropsNumberWords(const std::vector<std::string>& a, const std::vector<std::string>& b, std::string_view output) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (isListed(kNumberWords, a[i])) positions.push_back(i);
    if (positions.empty()) return false;
    // A single number word is often not a quantity, as in "one of them", so it counts only next to
    // a context word, as in "five percent". Two or more count without one.
    if (positions.size() == 1) {
        const std::size_t p = positions.front();
        const bool before = p > 0 && isListed(kNumberContextWords, a[p - 1]);
        const bool after = p + 1 < a.size() && isListed(kNumberContextWords, a[p + 1]);
        if (!before && !after) return false;
    }
    for (std::size_t p : positions)
        if (std::find(b.begin(), b.end(), a[p]) != b.end()) return false;
    // Spelled numbers may turn into digits, so any digits in the output will do: "twenty five
    // dollars" may become "$25". One surviving number word has already returned false above.
    return numberTokens(output).empty();
}

bool validatePolishOutput(std::string_view output, std::string_view input) {
    const icu::UnicodeString out = text::trimmed(text::fromUtf8(output));
    if (out.isEmpty()) {
        warn("Output validator: polished output is empty");
        return false;
    }
    if (text::graphemeCount(out) < 3) {
        warn("Output validator: polished output too short (" + excerpt(out) + ")");
        return false;
    }
    // An exact comparison after trimming, so a polish that only adds a capital or a comma is a
    // valid result.
    if (out == text::trimmed(text::fromUtf8(input))) {
        warn("Output validator: polished output identical to input");
        return false;
    }
    if (!startsWithCapitalOrNumber(out) && text::firstGrapheme(out) != u"[") {
        const icu::UnicodeString head(out, 0, text::offsetAfterGraphemes(out, 30));
        warn("Output validator: polished output starts with lowercase (" + excerpt(head) + ")");
        return false;
    }
    if (!endsWithSentencePunctuation(out)) {
        // Measured from the end in graphemes, so that the cut never splits a character.
        const icu::UnicodeString tail(out, text::offsetOfLastGraphemes(out, 30));
        warn("Output validator: polished output doesn't end with sentence punctuation (" + excerpt(tail) + ")");
        return false;
    }
    int single = 0;
    int chunks = 0;
    if (tooFragmented(out, single, chunks)) {
        warn("Output validator: too many single-letter fragments (" + std::to_string(single) + "/" +
             std::to_string(chunks) + " words)");
        return false;
    }
    const std::string outUtf8 = text::toUtf8(out);
    if (dropsImportantContent(outUtf8, input)) {
        warn("Output validator: polished output appears to drop important source content");
        return false;
    }
    const auto relevance = semanticRelevance(outUtf8, input, RelevanceMode::polish);
    if (!relevance.isValid) {
        warn("Output validator: semantic relevance failed (" + relevance.reason.value_or("unknown") + ")");
        return false;
    }
    return true;
}

bool validateRewriteOutput(std::string_view output, std::string_view input) {
    const icu::UnicodeString out = text::trimmed(text::fromUtf8(output));
    if (out.isEmpty()) {
        warn("Rewrite validator: output is empty");
        return false;
    }
    const int32_t characters = text::graphemeCount(out);
    if (characters < 3) {
        warn("Rewrite validator: output too short (" + std::to_string(characters) + " chars)");
        return false;
    }
    const std::string outUtf8 = text::toUtf8(out);
    // Stricter than the polish check: a rewrite whose normalised form equals that of the input has
    // changed nothing that counts.
    if (text::normalizedForComparison(outUtf8) == text::normalizedForComparison(input)) {
        warn("Rewrite validator: output identical to input (normalized match)");
        return false;
    }
    const icu::UnicodeString first = text::firstGrapheme(out);
    if (!startsWithCapitalOrNumber(out) && !isListed(kRewriteLeadCharacters, text::toUtf8(first))) {
        note("Rewrite validator: output starts with non-uppercase '" + text::toUtf8(first) + "' (accepted)");
    }
    // Lists and similar layouts need no final full stop, so the note is only for prose. Neither
    // branch rejects the output.
    if (text::looksStructured(outUtf8)) note("Rewrite validator: structured output detected, skipping terminal check");
    else if (!endsWithSentencePunctuation(out)) note("Rewrite validator: prose output lacks terminal punctuation (accepted)");
    int single = 0;
    int chunks = 0;
    if (tooFragmented(out, single, chunks)) {
        warn("Rewrite validator: too many single-letter fragments (" + std::to_string(single) + "/" +
             std::to_string(chunks) + " words)");
        return false;
    }
    // dropsImportantContent is not called for rewrites, which may shorten freely. Lost numbers and
    // names are left to the dropsProtectedTerms call inside semanticRelevance.
    const auto relevance = semanticRelevance(outUtf8, input, RelevanceMode::rewrite);
    if (!relevance.isValid) {
        warn("Rewrite validator: semantic relevance failed (" + relevance.reason.value_or("unknown") + ")");
        return false;
    }
    return true;
}

bool hasUnsupportedQuotation(std::string_view output, std::string_view source) {
    // Accepts straight and curly quotes in any pairing. The four characters are counted before
    // normalisation, so a quoted "yes" is never checked.
    static const Regex quotedSpan = Regex::constant("[\"\\x{201C}\\x{201D}]([^\"\\x{201C}\\x{201D}]{4,})[\"\\x{201C}\\x{201D}]");
    const std::string ns = text::normalizedForComparison(source);
    const icu::UnicodeString out = text::fromUtf8(output);
    for (const auto& m : quotedSpan.allMatches(out)) {
        const std::string quoted = text::normalizedForComparison(text::toUtf8(m.group(out, 1)));
        // A span that normalises to nothing has no words to look up and is skipped. Otherwise it
        // must occur in the source as one unbroken piece, so leaving out a word inside the
        // quotation makes it unsupported.
        if (!quoted.empty() && ns.find(quoted) == std::string::npos) return true;
    }
    return false;
}

}  // namespace vantrel::LLMOutputSanitizer
