#pragma once

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Stepping through UTF-8 by code point, for the helpers that work on UTF-8 without converting the
// whole text. Private to the text library.
namespace vantrel::text {

// The code point at byte offset `i`, advancing `i` past it; malformed bytes read as U+FFFD.
inline UChar32 nextCodePoint(std::string_view s, std::size_t& i) {
    UChar32 c;
    auto pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

// The code point that ends at byte offset `end`, moving `end` back to its start.
inline UChar32 previousCodePoint(std::string_view s, std::size_t& end) {
    UChar32 c;
    auto pos = static_cast<int32_t>(end);
    U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, pos, c);
    end = static_cast<std::size_t>(pos);
    return c < 0 ? 0xFFFD : c;
}

// `text` without the code points at either end for which `drop` holds.
template <typename Drop>
std::string_view trimmedWhere(std::string_view text, Drop drop) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!drop(nextCodePoint(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t previous = end;
        if (!drop(previousCodePoint(text, previous))) break;
        end = previous;
    }
    return text.substr(start, end - start);
}

}  // namespace vantrel::text
