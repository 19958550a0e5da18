/*
 * Finds the words around an offset in a text and tells whether a clause ends or a sentence starts
 * there. The lookups step over blanks and tabs from the offset, then walk code point by code point
 * to the far edge of the word and return it in lower case. Punctuation or a line break in between
 * ends the search with an empty string, so a caller never gets a word from across a clause or line
 * boundary. Offsets are UTF-16 units, are clamped to the text, and no state is kept.
 */
#include "polish/WordContext.h"

#include "text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace vantrel {
namespace {

// Line breaks are left out on purpose of the search: a word on the neighbouring line is not a
// neighbour.
bool isSpaceOrTab(UChar32 c) {
    return c == u' ' || c == u'\t';
}

// Start of the word that ends at `end` (letters, digits, apostrophes between them).
std::int32_t wordStartBefore(const icu::UnicodeString& text, std::int32_t end) {
    std::int32_t i = end;
    while (i > 0) {
        // Steps by code point, so a letter stored as a surrogate pair is never cut in half.
        const std::int32_t prev = text.moveIndex32(i, -1);
        const UChar32 c = text.char32At(prev);
        if (WordContext::isWordCharacter(c)) {
            i = prev;
            continue;
        }
        // An apostrophe joins two word characters ("it's").
        if (WordContext::isApostrophe(c) && prev > 0 && i < end &&
            WordContext::isWordCharacter(text.char32At(text.moveIndex32(prev, -1)))) {
            i = prev;
            continue;
        }
        break;
    }
    return i;
}

std::int32_t wordEndAfter(const icu::UnicodeString& text, std::int32_t start) {
    std::int32_t i = start;
    while (i < text.length()) {
        const UChar32 c = text.char32At(i);
        if (WordContext::isWordCharacter(c)) {
            i += U16_LENGTH(c);
            continue;
        }
        const std::int32_t next = i + U16_LENGTH(c);
        // Mirror of the backward walk: the apostrophe needs a word character on both sides. "it's"
        // is one word, the closing quote in "it' " is not part of it, and a word cannot start with
        // an apostrophe.
        if (WordContext::isApostrophe(c) && i > start && next < text.length() &&
            WordContext::isWordCharacter(text.char32At(next))) {
            i = next;
            continue;
        }
        break;
    }
    return i;
}

// Lower case lets callers compare with tables written in lower case.
std::string lowered(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    return text::toUtf8(text::lowercased(icu::UnicodeString(text, start, end - start)));
}

// Where the previous word starts, or -1 when there is none under the rules of previousWord.
std::int32_t previousWordStart(const icu::UnicodeString& text, std::int32_t offset, std::int32_t* endOut) {
    std::int32_t end = std::clamp(offset, 0, text.length());
    while (end > 0 && isSpaceOrTab(text.charAt(end - 1))) --end;
    const std::int32_t start = wordStartBefore(text, end);
    // Nothing was walked over: the text starts here, or punctuation or a line break is in the way.
    // `endOut` is then left unwritten, so callers must check for -1 first.
    if (start == end) return -1;
    *endOut = end;
    return start;
}

std::int32_t nextWordEnd(const icu::UnicodeString& text, std::int32_t offset, std::int32_t* startOut) {
    std::int32_t start = std::clamp(offset, 0, text.length());
    while (start < text.length() && isSpaceOrTab(text.charAt(start))) ++start;
    const std::int32_t end = wordEndAfter(text, start);
    // As in the backward search, -1 means no word, and `startOut` keeps its old value.
    if (start == end) return -1;
    *startOut = start;
    return end;
}

}  // namespace

// Accepts the same characters as \w in ICU regular expressions, so the word edges found here agree
// with those of the patterns. ASCII is settled without a property lookup.
bool WordContext::isWordCharacter(UChar32 c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    // The zero-width non-joiner and joiner occur inside words of some scripts and must not split
    // them.
    if (c == 0x200C || c == 0x200D) return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    // Adds combining marks, decimal digits and connecting punctuation such as the underscore.
    const auto mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool WordContext::isApostrophe(UChar32 c) {
    return c == u'\'' || c == 0x2019;
}

std::string WordContext::previousWord(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t end = 0;
    const std::int32_t start = previousWordStart(text, offset, &end);
    return start < 0 ? std::string() : lowered(text, start, end);
}

std::string WordContext::secondPreviousWord(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t end = 0;
    const std::int32_t start = previousWordStart(text, offset, &end);
    // Starts again from the nearer word, so punctuation between the two gives an empty result.
    return start < 0 ? std::string() : previousWord(text, start);
}

std::string WordContext::nextWord(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t start = 0;
    const std::int32_t end = nextWordEnd(text, offset, &start);
    return end < 0 ? std::string() : lowered(text, start, end);
}

std::string WordContext::secondNextWord(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t start = 0;
    const std::int32_t end = nextWordEnd(text, offset, &start);
    // For "important to me", with the offset after "important", the first search ends behind "to"
    // and this one returns "me".
    return end < 0 ? std::string() : nextWord(text, end);
}

bool WordContext::closesClause(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t i = std::clamp(offset, 0, text.length());
    while (i < text.length() && isSpaceOrTab(text.charAt(i))) ++i;
    if (i >= text.length()) return true;
    // One UTF-16 unit is enough, as each mark listed fits in one. The last three are the ellipsis
    // and the em and en dashes; a plain hyphen does not close a clause, so "cool-headed" stays one
    // expression.
    switch (text.charAt(i)) {
        case u'.': case u',': case u';': case u':': case u'!': case u'?': case u')': case u'"':
        case u'\n': case u'\r': case 0x2026: case 0x2014: case 0x2013:
            return true;
        default:
            return false;
    }
}

bool WordContext::opensSentence(const icu::UnicodeString& text, std::int32_t offset) {
    std::int32_t i = std::clamp(offset, 0, text.length());
    while (i > 0 && isSpaceOrTab(text.charAt(i - 1))) --i;
    if (i == 0) return true;
    const UChar c = text.charAt(i - 1);
    // Commas and semicolons are not accepted here; a caller that also wants clause starts has to
    // test for them itself.
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == u'\r' || c == 0x2026;
}

bool WordContext::isOneOf(std::string_view word, std::span<const std::string_view> words) {
    // An exact, case-sensitive comparison. An empty word, the sign for "no neighbour", matches
    // nothing unless the table holds an empty entry.
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool WordContext::endsInContractedBe(std::string_view word) {
    // Both apostrophe forms are listed because the comparison is by UTF-8 bytes. The length test
    // demands something before the ending, so "'s" alone does not count.
    for (std::string_view ending : {"'s", "'re", "'m", "\u2019s", "\u2019re", "\u2019m"})
        if (word.size() > ending.size() && word.ends_with(ending)) return true;
    return false;
}

}  // namespace vantrel
