/*
 * Breaks text into comparable pieces (words, digit runs, links, mail addresses and terms marked by
 * their capitals) and uses them to tell whether an output lost something its source had.
 * dropsProtectedTerms ties the parts together: it extracts the same kind of set from both texts
 * and asks whether the source's set is covered by the output's. Words from either side pass
 * through lower-casing and normalizedToken, so the two ends of a comparison must keep using the
 * same steps in the same order. Apart from the constant tables and two static patterns no state is
 * kept, so calls are independent of each other.
 */
#include "ai/output/LLMOutputSanitizer.h"

#include "ai/output/SanitizerWordLists.h"
#include "text/Regex.h"
#include "text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <map>

namespace vantrel::LLMOutputSanitizer {
namespace {

// isImportantWord turns away words of up to three characters before this table matters, so only
// longer entries such as "their" or "with" change its answer.
constexpr std::array<std::string_view, 51> kStopWords{
    "a",    "an",    "and",   "are",  "as",    "at",   "be",    "but",  "by",   "can",   "do",
    "does", "for",   "from",  "give", "had",   "has",  "have",  "he",   "her",  "his",   "i",
    "if",   "in",    "is",    "it",   "its",   "me",   "my",    "of",   "on",   "or",    "our",
    "over", "she",   "so",    "that", "the",   "their", "them", "then", "there", "these", "this",
    "to",   "was",   "we",    "were", "with",  "you",  "your",
};

// Words often written in capitals that would otherwise count as protected: "OK" has two letters,
// both upper case. Entries must be lower case, because protectedTerms looks up the lower-cased
// token before any suffix is cut.
constexpr std::array<std::string_view, 31> kProtectedTermExclusions{
    "ok", "okay", "oh", "ah", "uh", "um", "eh", "huh", "hmm", "hi", "hey", "hello", "bye", "yo", "tv", "dj",
    "mc", "ceo", "cto", "cfo", "vp", "svp", "evp", "am", "pm", "ad", "bc", "us", "uk", "eu", "un",
};

struct UnitEquivalent {
    std::string_view term;
    std::array<std::string_view, 4> forms;  // unused slots are empty
};

// Keys and forms are spelled as normalizedToken leaves them, hence "gigabyt", which is what
// "gigabytes" becomes. A row works in one direction, from the source's term to the forms that may
// replace it in the output; the reverse needs a row of its own.
constexpr std::array<UnitEquivalent, 12> kUnitEquivalents{{
    {"g", {"gb", "gig", "gigabyt", ""}},
    {"gb", {"g", "gig", "gigabyt", ""}},
    {"gs", {"g", "gb", "gig", "gigabyt"}},
    {"gig", {"g", "gb", "gs", "gigabyt"}},
    {"gigabyt", {"g", "gb", "gs", "gig"}},
    {"m", {"mb", "meg", "megabyt", ""}},
    {"mb", {"m", "meg", "megabyt", ""}},
    {"meg", {"m", "mb", "megabyt", ""}},
    {"megabyt", {"m", "mb", "meg", ""}},
    {"k", {"kb", "kilobyt", "", ""}},
    {"kb", {"k", "kilobyt", "", ""}},
    {"kilobyt", {"k", "kb", "", ""}},
}};

// Runs to the next white space, so punctuation that follows a link in a sentence is part of the
// match until matchedTerms trims it.
constexpr std::string_view kUrlPattern = "https?://[^\\s]+|www\\.[^\\s]+";
// The classes name only capital letters, so this pattern depends on the case-insensitive flag it
// is built with.
constexpr std::string_view kEmailPattern = "[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}";

struct SemanticToken {
    // Keeps the original capitals, which protectedTerms needs to judge the word.
    std::string value;
    bool isSentenceStart = false;
};

// Letters, marks and digits (the alphanumerics set) plus the straight apostrophe.
bool isTokenCharacter(UChar32 c) {
    // The apostrophe keeps "don't" in one piece, the form in which kNegationWords lists it.
    return c == u'\'' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Narrower than isTokenCharacter: "½" belongs to a token there but is no decimal digit here.
bool isDecimalDigit(UChar32 c) {
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

std::vector<icu::UnicodeString> tokenRuns(const icu::UnicodeString& text) {
    std::vector<icu::UnicodeString> runs;
    for (int32_t i = 0; i < text.length();) {
        while (i < text.length() && !isTokenCharacter(text.char32At(i))) i = text.moveIndex32(i, 1);
        const int32_t start = i;
        while (i < text.length() && isTokenCharacter(text.char32At(i))) i = text.moveIndex32(i, 1);
        // The run is empty only when separators reached the end of the text.
        if (i > start) runs.emplace_back(text, start, i - start);
    }
    return runs;
}

// Like tokenRuns, but keeps track of sentence starts. In "We met. Then Bob left" the tokens "We"
// and "Then" are flagged, while "Bob" is not.
std::vector<SemanticToken> semanticTokens(const icu::UnicodeString& text) {
    std::vector<SemanticToken> tokens;
    bool pendingStart = true;
    int32_t tokenStart = -1;
    bool tokenIsStart = false;
    const auto close = [&](int32_t end) {
        // Separators with no open token leave pendingStart alone, so the space after a full stop
        // does not use up the sentence start.
        if (tokenStart < 0) return;
        tokens.push_back({text::toUtf8(icu::UnicodeString(text, tokenStart, end - tokenStart)), tokenIsStart});
        tokenStart = -1;
        pendingStart = false;
    };
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (isTokenCharacter(c)) {
            if (tokenStart < 0) {
                tokenStart = i;
                tokenIsStart = pendingStart;
            }
            continue;
        }
        // Must come before the test for a sentence end: closing a token clears pendingStart, which
        // would undo the mark just set.
        close(i);
        if (c == u'.' || c == u'!' || c == u'?' || c == u'\n') pendingStart = true;
    }
    // A token that runs to the end of the text has no separator to close it.
    close(text.length());
    return tokens;
}

std::set<std::string> matchedTerms(const icu::UnicodeString& text, const Regex& pattern) {
    static const icu::UnicodeString kEdge(u".,;:!?)]}");
    std::set<std::string> terms;
    for (const auto& m : pattern.allMatches(text)) {
        icu::UnicodeString term = m.group(text, 0);
        int32_t start = 0;
        int32_t end = term.length();
        while (start < end && kEdge.indexOf(term.charAt(start)) >= 0) ++start;
        while (end > start && kEdge.indexOf(term.charAt(end - 1)) >= 0) --end;
        // Lower-casing means a link or address that only changed its capitals still counts as
        // kept.
        terms.insert(text::toUtf8(text::lowercased(icu::UnicodeString(term, start, end - start))));
    }
    return terms;
}

// True when `required` is not a subset of `present`. Extra items in `present` do not matter, and
// an empty `required` is never missing anything.
template <typename Set>
bool someMissing(const Set& required, const Set& present) {
    return std::any_of(required.begin(), required.end(), [&](const auto& x) { return !present.contains(x); });
}

}  // namespace

// Strips outer apostrophes and cuts plural endings, giving a key for comparison rather than a
// proper word. The longest ending is tried first, each with a minimum length: "stories" (7)
// becomes "story", "gigabytes" (9) "gigabyt", "notes" (5) is too short for "es" and becomes
// "note", and "this" (4) stays. The suffix tests are case-sensitive, so the token must already be
// lower case.
std::string normalizedToken(std::string_view token) {
    icu::UnicodeString t = text::fromUtf8(token);
    int32_t start = 0;
    int32_t end = t.length();
    while (start < end && t.charAt(start) == u'\'') ++start;
    while (end > start && t.charAt(end - 1) == u'\'') --end;
    t = icu::UnicodeString(t, start, end - start);
    const int32_t count = text::graphemeCount(t);
    const auto dropLast = [&](int32_t n) { return icu::UnicodeString(t, 0, text::offsetOfLastGraphemes(t, n)); };
    if (t.endsWith(icu::UnicodeString(u"ies")) && count >= 6) return text::toUtf8(dropLast(3) + icu::UnicodeString(u"y"));
    if (t.endsWith(icu::UnicodeString(u"es")) && count >= 6) return text::toUtf8(dropLast(2));
    if (t.endsWith(icu::UnicodeString(u"s")) && count >= 5) return text::toUtf8(dropLast(1));
    return text::toUtf8(t);
}

std::vector<std::string> wordTokens(std::string_view text) {
    std::vector<std::string> tokens;
    for (const auto& run : tokenRuns(text::lowercased(text::fromUtf8(text)))) {
        std::string token = normalizedToken(text::toUtf8(run));
        // A run made only of apostrophes is empty once normalized.
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// Negations are tested first because "no" and "not" would fail the length test below. Both lists
// are lower case, so `word` has to be as well. "report" is important; "cat" is too short, "with"
// is a stop word, and "mp3s" holds a digit.
bool isImportantWord(std::string_view word) {
    if (isListed(kNegationWords, word)) return true;
    const icu::UnicodeString w = text::fromUtf8(word);
    if (text::graphemeCount(w) <= 3 || isListed(kStopWords, word)) return false;
    for (int32_t i = 0; i < w.length(); i = w.moveIndex32(i, 1))
        if (isDecimalDigit(w.char32At(i))) return false;
    return true;
}

std::string stripLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    // A run of zeros keeps one, so "000" gives "0" and "007" gives "7", while empty input stays
    // empty.
    if (first == std::string_view::npos) return digits.empty() ? std::string() : std::string("0");
    return std::string(digits.substr(first));
}

// Each unbroken digit run is a number of its own: "9:05" gives "9" and "5". The result is a set,
// so how often a number occurs is lost.
std::set<std::string> numberTokens(std::string_view input) {
    std::set<std::string> numbers;
    const icu::UnicodeString text = text::fromUtf8(input);
    for (int32_t i = 0; i < text.length();) {
        if (!isDecimalDigit(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
            continue;
        }
        const int32_t start = i;
        while (i < text.length() && isDecimalDigit(text.char32At(i))) i = text.moveIndex32(i, 1);
        numbers.insert(stripLeadingZeros(text::toUtf8(icu::UnicodeString(text, start, i - start))));
    }
    return numbers;
}

// Picks out words whose capitals suggest a name or abbreviation, and returns them lower-cased and
// normalized so they can be looked up among wordTokens. "Paris" in mid-sentence comes back as
// "pari", just as "paris" does from wordTokens.
std::set<std::string> protectedTerms(std::string_view input) {
    std::set<std::string> terms;
    for (const auto& token : semanticTokens(text::fromUtf8(input))) {
        const icu::UnicodeString value = text::fromUtf8(token.value);
        int letters = 0;
        int upper = 0;
        int lower = 0;
        for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) {
            const UChar32 c = value.char32At(i);
            // Digits, marks and apostrophes do not count as letters, so "MP3" still has all its
            // letters in upper case.
            if (!(U_GET_GC_MASK(c) & U_GC_L_MASK)) continue;
            ++letters;
            if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) ++upper;
            else if (u_hasBinaryProperty(c, UCHAR_LOWERCASE)) ++lower;
        }
        // A single capital, such as "I", proves nothing.
        if (letters < 2) continue;
        const UChar32 first = value.char32At(0);
        const bool firstLower = (U_GET_GC_MASK(first) & U_GC_L_MASK) && u_hasBinaryProperty(first, UCHAR_LOWERCASE);
        const bool firstUpper = u_hasBinaryProperty(first, UCHAR_UPPERCASE);
        const bool mixed = upper >= 1 && lower >= 1;
        // Three ways to qualify: all capitals ("HTTP"), a lower-case start with a capital later
        // ("eBook"), or a capitalized word away from a sentence start, where grammar does not
        // explain the capital. A mixed token that starts with a digit or apostrophe fits none of
        // them.
        const bool isProtected = upper == letters || (mixed && firstLower) || (mixed && firstUpper && !token.isSentenceStart);
        if (!isProtected) continue;
        const std::string key = text::toUtf8(text::lowercased(value));
        if (isListed(kProtectedTermExclusions, key)) continue;
        terms.insert(normalizedToken(key));
    }
    return terms;
}

// True as soon as one number, link, address or protected term of the source is absent from the
// output. If hasSelfCorrection holds, only the text from textAfterLastCorrection is demanded, so
// what the speaker took back may disappear. Additions in the output are not looked at.
bool dropsProtectedTerms(std::string_view source, std::string_view output) {
    const std::string src = hasSelfCorrection(source) ? textAfterLastCorrection(source) : std::string(source);
    if (someMissing(numberTokens(src), numberTokens(output))) return true;

    static const Regex url = Regex::constant(kUrlPattern);
    static const Regex email = Regex::constant(kEmailPattern, kRegexCaseInsensitive);
    const icu::UnicodeString s = text::fromUtf8(src);
    const icu::UnicodeString o = text::fromUtf8(output);
    if (someMissing(matchedTerms(s, url), matchedTerms(o, url))) return true;
    if (someMissing(matchedTerms(s, email), matchedTerms(o, email))) return true;

    // Built from all words of the output, not from its protectedTerms, so a term still counts as
    // kept when the output changed its capitals.
    const auto outputTokens = wordTokens(output);
    const std::set<std::string> present(outputTokens.begin(), outputTokens.end());
    for (const auto& term : protectedTerms(src)) {
        if (present.contains(term)) continue;
        // A missing term may survive as another spelling of its unit: source "GB" gives "gb",
        // output "gigabytes" gives "gigabyt", and the "gb" row lists that form.
        const auto unit = std::find_if(kUnitEquivalents.begin(), kUnitEquivalents.end(),
                                       [&](const UnitEquivalent& e) { return e.term == term; });
        const bool equivalentPresent =
            unit != kUnitEquivalents.end() && std::any_of(unit->forms.begin(), unit->forms.end(), [&](auto form) {
                return !form.empty() && present.contains(std::string(form));
            });
        if (!equivalentPresent) return true;
    }
    return false;
}

}  // namespace vantrel::LLMOutputSanitizer
