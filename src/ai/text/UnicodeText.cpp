/*
 * Unicode helpers on top of ICU: conversion from and to UTF-8, counting and cutting by
 * user-perceived characters, white space tests, trimming and case mapping. Offsets taken and
 * returned are UTF-16 code units, while counts are grapheme clusters, so the two must not be
 * mixed. The grapheme functions share one scheme: plain ASCII is answered by arithmetic, other
 * text by a fresh ICU iterator, and if none can be made they fall back to code points. The
 * trimming functions share one loop and differ only in their predicate.
 */
#include "ai/text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <memory>

namespace vantrel::text {
namespace {

// A character iterator for the root locale. Creating one goes through ICU's service cache, which
// is thread-safe; each call gets its own iterator because iterators are not.
std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return nullptr;
    // The iterator refers to `text` without copying it, so the string must outlive it unchanged.
    it->setText(text);
    return it;
}

// A carriage return counts as a failure too, because CR LF is a single grapheme and the length
// would count two.
bool isAscii(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); ++i)
        if (text.charAt(i) >= 0x80 || text.charAt(i) == u'\r') return false;
    return true;
}

// `keepOut` is true for characters to remove. Both ends move by whole code points, so a surrogate
// pair is never split. "  ab " ends with start 2 and end 4; if everything is removed the two meet
// and the result is empty.
template <typename Predicate>
icu::UnicodeString trimmedBy(const icu::UnicodeString& text, Predicate keepOut) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end) {
        const UChar32 c = text.char32At(start);
        if (!keepOut(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        const int32_t prev = text.moveIndex32(end, -1);
        if (!keepOut(text.char32At(prev))) break;
        end = prev;
    }
    return icu::UnicodeString(text, start, end - start);
}

}  // namespace

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::int32_t graphemeCount(const icu::UnicodeString& text) {
    // ASCII without CR LF pairs: one character per code unit, no iterator needed.
    if (isAscii(text)) return text.length();
    auto it = characterIterator(text);
    // Less exact: "e" followed by a combining accent counts as two here, but as one with the
    // iterator.
    if (!it) return text.countChar32();
    std::int32_t count = 0;
    // The iterator starts at 0, so each further boundary closes one character.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

std::int32_t offsetAfterGraphemes(const icu::UnicodeString& text, std::int32_t count) {
    if (count <= 0) return 0;
    if (isAscii(text)) return std::min(count, text.length());
    auto it = characterIterator(text);
    // moveIndex32 stops at the end of the text, which keeps the promise for texts with fewer
    // characters.
    if (!it) return text.moveIndex32(0, count);
    int32_t p = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) return text.length();
        p = next;
    }
    return p;
}

// Mirror of offsetAfterGraphemes. For normalizedToken, "stories" with count 3 gives 7 - 3 = 4, the
// place to cut.
std::int32_t offsetOfLastGraphemes(const icu::UnicodeString& text, std::int32_t count) {
    if (count <= 0) return text.length();
    if (isAscii(text)) return std::max(0, text.length() - count);
    auto it = characterIterator(text);
    if (!it) return text.moveIndex32(text.length(), -count);
    // Moves to the end of the text, so that previous() counts characters from the back.
    int32_t p = it->last();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t prev = it->previous();
        if (prev == icu::BreakIterator::DONE) return 0;
        p = prev;
    }
    return p;
}

icu::UnicodeString firstGrapheme(const icu::UnicodeString& text) {
    return icu::UnicodeString(text, 0, offsetAfterGraphemes(text, 1));
}

icu::UnicodeString lastGrapheme(const icu::UnicodeString& text) {
    return icu::UnicodeString(text, offsetOfLastGraphemes(text, 1));
}

bool isWhitespaceOrNewline(UChar32 c) {
    // These and U+0085 are control characters by category, so the category test below would miss
    // them.
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c == 0x85) return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isHorizontalWhitespace(UChar32 c) {
    // Tab needs its own test because its category is control. The no-break space is a space
    // separator and counts here, but not in isSpaceOrTab.
    return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isSpaceOrTab(UChar32 c) {
    return c == u' ' || c == u'\t';
}

bool isPatternWhitespace(UChar32 c) {
    return u_isUWhiteSpace(c) != 0;
}

icu::UnicodeString trimmedWhitespaceAndNewlines(const icu::UnicodeString& text) {
    return trimmedBy(text, isWhitespaceOrNewline);
}

icu::UnicodeString trimmedHorizontalWhitespace(const icu::UnicodeString& text) {
    return trimmedBy(text, isHorizontalWhitespace);
}

icu::UnicodeString trimmedSpacesAndTabs(const icu::UnicodeString& text) {
    return trimmedBy(text, isSpaceOrTab);
}

// The result can differ in length from the input, so offsets found in one are not valid in the
// other.
icu::UnicodeString lowercased(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    copy.toLower(icu::Locale::getRoot());
    return copy;
}

icu::UnicodeString uppercasedFirstCharacter(const icu::UnicodeString& text) {
    if (text.isEmpty()) return text;
    // Cutting after a whole grapheme keeps combining marks with their base letter. The head is
    // rebuilt rather than overwritten because upper-casing can lengthen it: "ß" becomes "SS".
    const int32_t split = offsetAfterGraphemes(text, 1);
    icu::UnicodeString head(text, 0, split);
    head.toUpper(icu::Locale::getRoot());
    return head + icu::UnicodeString(text, split);
}

bool hasWordCharacter(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_hasBinaryProperty(c, UCHAR_POSIX_ALNUM) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

icu::UnicodeString collapsingRuns(icu::UnicodeString text, const icu::UnicodeString& run,
                                  const icu::UnicodeString& replacement) {
    // Each replacement has to shorten the text, or the loop below might never end. With two spaces
    // replaced by one, four spaces become two in the first pass and one in the second.
    if (run.isEmpty() || replacement.length() >= run.length()) return text;
    while (text.indexOf(run) >= 0) text.findAndReplace(run, replacement);
    return text;
}

}  // namespace vantrel::text
