#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace vantrel {

// Upper-cases the first character (a whole user-perceived character) when it starts with a
// lower-case letter; any other text, the empty one included, comes back unchanged.
std::string capitalizingFirstLetter(std::string_view text);
icu::UnicodeString capitalizingFirstLetter(const icu::UnicodeString& text);

}  // namespace vantrel
