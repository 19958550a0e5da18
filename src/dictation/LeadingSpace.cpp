#include "dictation/LeadingSpace.h"

#include "text/Unicode.h"

#include <unicode/uchar.h>

namespace vantrel::LeadingSpace {
namespace {

// Enough to see past a few combining marks to the character they sit on, and the one before a
// straight quote.
constexpr std::int32_t kTailCodePoints = 8;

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

bool isCombiningMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }
bool isWordCharacter(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool isOpening(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_PS_MASK | U_GC_PI_MASK)) != 0; }
bool isClosing(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_PE_MASK | U_GC_PF_MASK)) != 0; }
bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) || u_iscntrl(c); }

// The code point before `index`, combining marks skipped; `index` moves to where it begins.
UChar32 baseBefore(const icu::UnicodeString& s, std::int32_t& index) {
    UChar32 c = 0;
    do {
        index = s.moveIndex32(index, -1);
        c = s.char32At(index);
    } while (index > 0 && isCombiningMark(c));
    return c;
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
    std::int32_t at = end.length();
    const UChar32 last = baseBefore(end, at);
    if (isWordCharacter(last) || isSentencePunctuation(last) || isClosing(last)) return true;
    // A straight quote closes what it follows unless it stands at the start, after white space or
    // after an opening mark: "it said 'no'" ends a quotation, "(' " opens one.
    if (last == '"' || last == '\'') {
        if (at == 0) return false;
        const UChar32 previous = baseBefore(end, at);
        return !isSpace(previous) && !isOpening(previous);
    }
    return false;
}

std::string tail(std::string_view text) {
    const icu::UnicodeString s = text::fromUtf8(text);
    return text::toUtf8(s.tempSubString(s.moveIndex32(s.length(), -kTailCodePoints)));
}

}  // namespace vantrel::LeadingSpace
