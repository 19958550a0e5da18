#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// A run of ASCII letters in a text, lowercased; `lower` is empty when the run is glued to digits or
// other word characters, so it is not a whole word.
struct LetterToken {
    std::int32_t start;
    std::int32_t end;
    std::string lower;
};

// The runs of ASCII letters of `text`, in order.
std::vector<LetterToken> letterTokens(const icu::UnicodeString& text);

// Whether whole word k follows token k - 1 with only blanks between (or one hyphen, when allowed).
bool followsWithBlanks(const icu::UnicodeString& text, const std::vector<LetterToken>& tokens, std::size_t k,
                       bool hyphenAllowed);

}  // namespace vantrel
