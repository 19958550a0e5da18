#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The word and character notions the transcript measures share. Texts are UTF-8; "characters" are
// user-perceived characters (extended grapheme clusters).
class TranscriptText {
public:
    // Trimmed of white space and line breaks at both ends.
    static std::string trimmed(std::string_view text);
    // Trimmed, every line feed made a space, then every pair of spaces made one in a single pass
    // (a run of three or more spaces keeps two).
    static std::string normalized(std::string_view text);
    // Split on the space character only; empty results dropped.
    static std::vector<std::string> spaceWords(std::string_view text);
    // Split on any white space or line break; empty results dropped.
    static std::vector<std::string> whitespaceWords(std::string_view text);
    // Lowercased, split on white space, each word trimmed of everything but letters and digits at
    // both ends; empty tokens dropped.
    static std::vector<std::string> comparisonTokens(std::string_view text);
    // Trimmed of everything but letters and digits at both ends.
    static std::string trimmedToAlphanumerics(std::string_view text);

    static std::size_t characterCount(std::string_view text);
    static std::string lowercased(std::string_view text);
    static std::string uppercased(std::string_view text);
    // Whether the last character is a letter (false for an empty text).
    static bool endsWithLetter(std::string_view text);
    static bool containsDecimalDigit(std::string_view text);
};

}  // namespace vantrel
