/*
 * Upper-cases a text's first character; the UTF-8 overload handles an ASCII start itself and
 * converts to an ICU string and back for the rest.
 */
#include "polish/Capitalization.h"

#include "text/Unicode.h"

#include <unicode/uchar.h>

namespace vantrel {

icu::UnicodeString capitalizingFirstLetter(const icu::UnicodeString& text) {
    // char32At joins a surrogate pair, so letters beyond the BMP are tested whole.
    if (text.isEmpty() || !u_islower(text.char32At(0))) return text;
    return text::uppercasedFirstCharacter(text);
}

std::string capitalizingFirstLetter(std::string_view text) {
    if (text.empty()) return {};
    // ASCII fast path: most sentences start with a plain letter.
    const auto first = static_cast<unsigned char>(text.front());
    if (first < 0x80) {
        std::string out(text);
        if (first >= 'a' && first <= 'z') out.front() = static_cast<char>(first - 'a' + 'A');
        return out;
    }
    return text::toUtf8(capitalizingFirstLetter(text::fromUtf8(text)));
}

}  // namespace vantrel
