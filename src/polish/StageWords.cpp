#include "polish/StageWords.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace vantrel::stage_words {
namespace {

bool isWordOrApostrophe(UChar32 c) {
    return isWordCharacter(c) || c == u'\'' || c == 0x2019;
}

}  // namespace

bool isWordCharacter(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_PC_MASK)) != 0 ||
           u_charType(c) == U_DECIMAL_DIGIT_NUMBER || c == 0x200C || c == 0x200D;
}

bool isLineTerminator(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

icu::UnicodeString previousWord(const icu::UnicodeString& text, std::int32_t at) {
    int32_t i = at;
    while (i > 0 && text::isWhitespaceOrNewline(text.char32At(text.moveIndex32(i, -1)))) i = text.moveIndex32(i, -1);
    const int32_t end = i;
    while (i > 0 && isWordOrApostrophe(text.char32At(text.moveIndex32(i, -1)))) i = text.moveIndex32(i, -1);
    return text::lowercased(icu::UnicodeString(text, i, end - i));
}

icu::UnicodeString nextWord(const icu::UnicodeString& text, std::int32_t at) {
    int32_t i = at;
    while (i < text.length() && text::isWhitespaceOrNewline(text.char32At(i))) i = text.moveIndex32(i, 1);
    const int32_t start = i;
    while (i < text.length() && isWordOrApostrophe(text.char32At(i))) i = text.moveIndex32(i, 1);
    return text::lowercased(icu::UnicodeString(text, start, i - start));
}

bool opensSentence(const icu::UnicodeString& text, std::int32_t at) {
    int32_t i = at;
    while (i > 0) {
        const int32_t prev = text.moveIndex32(i, -1);
        const UChar32 c = text.char32At(prev);
        if (isLineTerminator(c)) return true;
        if (!text::isWhitespaceOrNewline(c)) return c == u'.' || c == u'!' || c == u'?';
        i = prev;
    }
    return true;
}

bool closesClause(const icu::UnicodeString& text, std::int32_t at) {
    const UChar32 c = nextNonSpace(text, at);
    return c == 0 || isLineTerminator(c) || c == u'.' || c == u'!' || c == u'?' || c == u',' || c == u';' ||
           c == u':' || c == 0x2014;
}

UChar32 nextNonSpace(const icu::UnicodeString& text, std::int32_t at) {
    int32_t i = at;
    while (i < text.length()) {
        const UChar32 c = text.char32At(i);
        if (isLineTerminator(c)) return c;
        if (!text::isWhitespaceOrNewline(c)) return c;
        i = text.moveIndex32(i, 1);
    }
    return 0;
}

icu::UnicodeString lineBreaksIn(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    icu::UnicodeString breaks;
    for (int32_t i = std::max(start, 0); i < std::min(end, text.length()); ++i)
        if (isLineTerminator(text.charAt(i))) breaks.append(text.charAt(i));
    return breaks;
}

bool hasLineBreak(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    for (int32_t i = std::max(start, 0); i < std::min(end, text.length()); ++i)
        if (isLineTerminator(text.charAt(i))) return true;
    return false;
}

bool isOneOf(const icu::UnicodeString& word, std::span<const std::string_view> words) {
    if (word.isEmpty()) return false;
    for (auto w : words)
        if (word == icu::UnicodeString::fromUTF8(icu::StringPiece(w.data(), static_cast<int32_t>(w.size()))))
            return true;
    return false;
}

}  // namespace vantrel::stage_words
