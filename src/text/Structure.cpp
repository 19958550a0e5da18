/*
 * Splits the text at line breaks and stops at the first trimmed line that opens with a layout
 * mark, a number or a label.
 */
#include "text/Structure.h"

#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

namespace vantrel::text {

bool looksStructured(std::string_view input) {
    // The blank after the mark keeps "3.5 km" from counting as an item.
    static const Regex numbered = Regex::constant("^\\d+[\\.)]\\s");
    // Two to 33 characters before the colon: "Note:" matches, "A:" does not.
    static const Regex label = Regex::constant("^[A-Z][A-Za-z ]{1,32}:");
    const icu::UnicodeString text = fromUtf8(input);
    int32_t start = 0;
    while (start <= text.length()) {
        int32_t end = start;
        while (end < text.length() && !isLineBreak(text.charAt(end))) ++end;
        const icu::UnicodeString line = trimmed(icu::UnicodeString(text, start, end - start));
        if (!line.isEmpty()) {
            const UChar first = line.charAt(0);
            if (first == u'#' || first == u'-' || first == u'*' || first == 0x2022 || first == u'|') return true;
            if (numbered.matchesIn(line) || label.matchesIn(line)) return true;
        }
        if (end >= text.length()) break;
        start = end + 1;
    }
    return false;
}

}  // namespace vantrel::text
