#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Common misspellings, accent spellings, dropped-g forms and informal contractions, replaced whole
// word by whole word (any letter case in, the table's form out: "Teh" -> "the", "DONT" ->
// "don't"). Rows whose wrong form is also an ordinary English word ("tree", "den", "dose",
// "turn of") fire only where the words around them show the other word was meant, and a word
// that is part of a contraction ("ve" in "I've") is never touched.
//
// Safe from any thread. The last input and its output are remembered, so polishing the same
// text twice in a row costs one comparison.
std::string correctCommonMisspellings(std::string_view text);

}  // namespace vantrel
