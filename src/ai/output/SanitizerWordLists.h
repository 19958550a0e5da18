#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace vantrel::LLMOutputSanitizer {

// Negation words: important whatever their length, and never to be lost by an edit.
inline constexpr std::array<std::string_view, 11> kNegationWords{"not",   "no",   "never", "without", "cannot", "can't",
                                                                  "cant", "don't", "dont", "won't",   "wont"};

template <std::size_t N>
bool isListed(const std::array<std::string_view, N>& table, std::string_view word) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

}  // namespace vantrel::LLMOutputSanitizer
