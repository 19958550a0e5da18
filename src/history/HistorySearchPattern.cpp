#include "history/HistorySearchPattern.h"

#include "text/Whitespace.h"

#include <unicode/utf8.h>

namespace vantrel {
namespace {

// Byte length of the character starting at `at` (one for a byte that starts no valid sequence).
std::size_t characterLength(std::string_view text, std::size_t at) {
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return static_cast<std::size_t>(i) - at;
}

}  // namespace

std::optional<std::string> HistorySearchPattern::likePattern(std::string_view searchText, std::size_t maxPatternBytes) {
    const std::string text = text::trimmed(searchText);
    if (text.empty()) return std::nullopt;
    std::string pattern = "%";
    const std::size_t budget = maxPatternBytes >= 2 ? maxPatternBytes - 1 : 1;  // room for the closing "%"
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        const char first = text[at];
        const bool special = length == 1 && (first == '%' || first == '_' || first == kEscape);
        if (pattern.size() + length + (special ? 1 : 0) > budget) break;
        if (special) pattern.push_back(kEscape);
        pattern.append(text, at, length);
        at += length;
    }
    pattern.push_back('%');
    return pattern;
}

}  // namespace vantrel
