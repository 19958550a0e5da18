#include "history/HistorySearchPattern.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vantrel {
namespace {

// Byte length of the character starting at `at` (one for a byte that starts no valid sequence),
// and whether it is white space.
struct Scanned {
    std::size_t length;
    bool isSpace;
};

Scanned scan(std::string_view text, std::size_t at) {
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return {static_cast<std::size_t>(i) - at, c >= 0 && u_isUWhiteSpace(c)};
}

}  // namespace

std::string HistorySearchPattern::trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto s = scan(text, begin);
        if (!s.isSpace) break;
        begin += s.length;
    }
    // Walk forward remembering where the last non-space character ends: UTF-8 cannot be scanned
    // backwards character by character without this.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const auto s = scan(text, at);
        at += s.length;
        if (!s.isSpace) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> HistorySearchPattern::likePattern(std::string_view searchText, std::size_t maxPatternBytes) {
    const std::string text = trimmed(searchText);
    if (text.empty()) return std::nullopt;
    std::string pattern = "%";
    const std::size_t budget = maxPatternBytes >= 2 ? maxPatternBytes - 1 : 1;  // room for the closing "%"
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = scan(text, at).length;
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
