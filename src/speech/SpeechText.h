#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Text operations shared by the recognition code, with the platform's Unicode rules: white space
// is the Zs category plus tab, line breaks are U+000A-U+000D, U+0085, U+2028 and U+2029, and a
// "character" is a grapheme cluster. Words are maximal runs of characters other than U+0020.
struct SpeechText {
    static std::string trimWhitespace(std::string_view text);
    static std::string trimWhitespaceAndNewlines(std::string_view text);
    static std::vector<std::string> words(std::string_view text);
    static std::size_t wordCount(std::string_view text);
    // Full Unicode lower-casing of the whole text.
    static std::string lowercased(std::string_view text);
    // The first `count` grapheme clusters.
    static std::string prefix(std::string_view text, std::size_t count);
    // The first `count` characters enclosed in double quotes, as log lines quote excerpts.
    static std::string quotedPrefix(std::string_view text, std::size_t count);
    static std::string join(const std::vector<std::string>& parts, std::string_view separator);
    // A number with a fixed count of decimals ("20.0").
    static std::string fixed(double value, int decimals);
    // Decimal with a decimal point always present ("16000.0"), as a double prints in log lines.
    static std::string decimal(double value);
};

}  // namespace vantrel
