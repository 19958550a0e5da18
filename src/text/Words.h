#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::text {

// Words as dictation counts them: pieces between blanks (U+0020), empty pieces dropped.
std::vector<std::string> spaceWords(std::string_view utf8);
std::size_t spaceWordCount(std::string_view utf8);
// Pieces between any white space (line breaks and tabs separate too), empty pieces dropped.
std::vector<std::string> whitespaceWords(std::string_view utf8);
std::size_t whitespaceWordCount(std::string_view utf8);

// Trimmed of everything but letters, marks and digits at both ends.
std::string trimmedToAlphanumerics(std::string_view utf8);
// Lower-cased, split on white space, each word trimmed to its letters and digits; empty tokens
// dropped.
std::vector<std::string> comparisonTokens(std::string_view utf8);
// Lower-cased, white space runs collapsed to single blanks, trimmed.
std::string normalizedForComparison(std::string_view utf8);

// Whether `phrase` occurs in `text` as whole words: where the phrase begins or ends with a letter,
// mark or digit, the text has none (nor an apostrophe) right beside it. "no" is in "No." and in
// "well, no", not in "I know" or "not now". Byte-exact otherwise: case and accents count.
bool containsWholeWords(std::string_view text, std::string_view phrase);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace vantrel::text
