/*
 * Splits, trims, counts and recases UTF-8 text with ICU. Two decoders step over code points
 * forwards and backwards, and the trimming and splitting templates run on them with a predicate
 * from each public method. comparisonTokens chains lowercasing, splitting and trimming; counting
 * and case mapping go through ICU's UTF-16 strings instead. Sizes and offsets are cast to int32_t,
 * so a text must stay below 2 GiB.
 */
#include "dictation/TranscriptText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace vantrel {
namespace {

// Decodes the code point at byte offset i (advancing i); malformed bytes read as U+FFFD.
UChar32 nextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must ensure i < s.size(), because U8_NEXT reads a byte without checking.
    UChar32 c;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

// Mirror of nextCodePoint: reads the code point that ends at byte offset end and moves end to its
// start. end must be above 0.
UChar32 previousCodePoint(std::string_view s, std::size_t& end) {
    UChar32 c;
    int32_t pos = static_cast<int32_t>(end);
    U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, pos, c);
    end = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

bool isSpaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x0A || c == 0x0D || c == 0x85; }
// Letters, marks and numbers, as the platform's alphanumerics set counts them.
bool isAlphanumeric(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0; }

// Drops code points from both ends until keep accepts one; if none is accepted the result is
// empty. The result is a view into text, so callers copy it before text goes away.
template <typename Keep>
std::string_view trimWhere(std::string_view text, Keep keep) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (keep(nextCodePoint(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t prev = end;
        if (keep(previousCodePoint(text, prev))) break;
        end = prev;
    }
    return text.substr(start, end - start);
}

template <typename IsSeparator>
std::vector<std::string> splitWhere(std::string_view text, IsSeparator isSeparator) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const UChar32 c = nextCodePoint(text, i);
        if (isSeparator(c)) {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            current.clear();
        } else {
            // Copies the source bytes rather than the decoded value, so malformed bytes pass
            // through unchanged.
            current.append(text.substr(start, i - start));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string TranscriptText::trimmed(std::string_view text) {
    return std::string(trimWhere(text, [](UChar32 c) { return !isSpaceOrNewline(c); }));
}

std::string TranscriptText::normalized(std::string_view text) {
    std::string t = trimmed(text);
    // Line feeds turn into spaces before the pairs are joined, so a blank line between two words
    // leaves a single space.
    for (char& c : t)
        if (c == '\n') c = ' ';
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Pairs do not overlap: two spaces become one, four become two.
        if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ') {
            out.push_back(' ');
            ++i;  // the pair becomes one space; the scan goes on after it
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

std::vector<std::string> TranscriptText::spaceWords(std::string_view text) {
    return splitWhere(text, [](UChar32 c) { return c == ' '; });
}

std::vector<std::string> TranscriptText::whitespaceWords(std::string_view text) {
    return splitWhere(text, isSpaceOrNewline);
}

std::string TranscriptText::trimmedToAlphanumerics(std::string_view text) {
    return std::string(trimWhere(text, isAlphanumeric));
}

std::vector<std::string> TranscriptText::comparisonTokens(std::string_view text) {
    std::vector<std::string> out;
    // The words own their characters, so they outlive the temporary lowercased text. "Well, don't
    // -- stop!" gives well, don't and stop: inner apostrophes stay and a lone dash vanishes.
    for (const auto& word : whitespaceWords(lowercased(text))) {
        std::string token = trimmedToAlphanumerics(word);
        if (!token.empty()) out.push_back(std::move(token));
    }
    return out;
}

std::size_t TranscriptText::characterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Must be checked before the iterator is used. The fallback counts code points, so an e
    // followed by a combining accent gives 2 instead of 1.
    if (U_FAILURE(status)) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t n = 0;
    // Each call returns the end of one more character, so the number of boundaries before DONE is
    // the count. The iterator refers to u, which must stay alive and unchanged meanwhile.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++n;
    return n;
}

std::string TranscriptText::lowercased(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language: "I" becomes "i" under
    // Turkish settings too.
    return toUtf8(u.toLower(icu::Locale::getRoot()));
}

std::string TranscriptText::uppercased(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The result can be longer than the input, as "ß" becomes "SS".
    return toUtf8(u.toUpper(icu::Locale::getRoot()));
}

bool TranscriptText::endsWithLetter(std::string_view text) {
    if (text.empty()) return false;
    std::size_t end = text.size();
    // The base of the last character: skip trailing combining marks.
    for (;;) {
        const UChar32 c = previousCodePoint(text, end);
        const auto gc = u_charType(c);
        // previousCodePoint has already moved end, so end > 0 means there is something before the
        // mark. In a text of marks alone the loop stops at the first one, which is no letter.
        if ((gc == U_NON_SPACING_MARK || gc == U_COMBINING_SPACING_MARK || gc == U_ENCLOSING_MARK) && end > 0) continue;
        return u_isalpha(c);
    }
}

bool TranscriptText::containsDecimalDigit(std::string_view text) {
    // Digits of any script count, such as Arabic-Indic ones, but fractions like "½" do not.
    for (std::size_t i = 0; i < text.size();)
        if (u_isdigit(nextCodePoint(text, i))) return true;
    return false;
}

}  // namespace vantrel
