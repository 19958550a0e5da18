#include "dictation/LeadingSpace.h"

#include "text/Unicode.h"

#include <unicode/uchar.h>

namespace vantrel::LeadingSpace {
namespace {

bool isSentencePunctuation(UChar32 c) {
    switch (c) {
        case '.':
        case ',':
        case ';':
        case ':':
        case '!':
        case '?':
        case 0x2026:  // …
            return true;
        default: return false;
    }
}

bool hasCategory(UChar32 c, std::uint32_t mask) { return (U_GET_GC_MASK(c) & mask) != 0; }
// Parts of a character that sit on its base: accents, variation selectors, zero-width joiners,
// tag characters.
bool isAttached(UChar32 c) { return hasCategory(c, U_GC_M_MASK | U_GC_CF_MASK); }
// Marks that open what follows them: brackets, quotes, and the inverted marks of Spanish.
bool isOpening(UChar32 c) { return hasCategory(c, U_GC_PS_MASK | U_GC_PI_MASK) || c == 0x00BF || c == 0x00A1; }
// Marks that join what follows to what precedes them: hyphens, dashes, the underscore.
bool isJoining(UChar32 c) { return hasCategory(c, U_GC_PD_MASK | U_GC_PC_MASK); }
bool isClosing(UChar32 c) { return hasCategory(c, U_GC_PE_MASK | U_GC_PF_MASK); }
bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) || u_iscntrl(c); }

// What the character (grapheme cluster) that begins at `at` shows: its first code point that is
// not attached to another ("e" of "e" plus an accent, the heart of a red heart emoji), or its
// first code point when all are.
UChar32 baseAt(const icu::UnicodeString& s, std::int32_t at) {
    const std::int32_t end = text::offsetAfterGraphemes(icu::UnicodeString(s, at), 1) + at;
    for (std::int32_t i = at; i < end; i = s.moveIndex32(i, 1))
        if (!isAttached(s.char32At(i))) return s.char32At(i);
    return s.char32At(at);
}

}  // namespace

bool acceptsSpaceBefore(std::string_view text) {
    if (text.empty()) return false;
    const UChar32 first = text::fromUtf8(text).char32At(0);
    // A text that brings its own separation, or that finishes what precedes it (", and then").
    return !isSpace(first) && !isSentencePunctuation(first) && !isClosing(first);
}

bool wanted(std::string_view before, std::string_view text) {
    if (before.empty() || !acceptsSpaceBefore(text)) return false;
    const icu::UnicodeString end = text::fromUtf8(before);
    const std::int32_t lastAt = text::offsetOfLastGraphemes(end, 1);
    const UChar32 last = baseAt(end, lastAt);
    // A straight quote closes what it follows unless it stands at the start, after white space or
    // after an opening mark: "it said 'no'" ends a quotation, "(' " opens one.
    if (last == '"' || last == '\'') {
        if (lastAt == 0) return false;
        const UChar32 previous = baseAt(end, text::offsetOfLastGraphemes(end, 2));
        return !isSpace(previous) && !isOpening(previous);
    }
    return !isSpace(last) && !isOpening(last) && !isJoining(last);
}

std::string tail(std::string_view text) {
    const icu::UnicodeString s = text::fromUtf8(text);
    return text::toUtf8(s.tempSubString(text::offsetOfLastGraphemes(s, kTailCharacters)));
}

}  // namespace vantrel::LeadingSpace
