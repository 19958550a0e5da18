#pragma once

#include <string_view>

namespace vantrel::unicodetext {

// Equal as characters: the same text in composed and decomposed form ("é" as one code point or as
// "e" plus a combining accent) compares equal; case counts.
bool canonicallyEqual(std::string_view a, std::string_view b);

// True when the UTF-8 text is empty or only white space and line breaks (Unicode White_Space).
bool isBlank(std::string_view text);

}  // namespace vantrel::unicodetext
