#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::text {

// Texts enter and leave as UTF-8; code that runs patterns works on ICU strings (UTF-16) and
// converts only at its edges. Bytes that are not UTF-8 arrive as U+FFFD.
icu::UnicodeString fromUtf8(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// A "character" is what the user sees as one: an extended grapheme cluster ("e" plus a combining
// accent, a flag, a family emoji joined by ZWJ and "\r\n" each count once).
std::int32_t graphemeCount(const icu::UnicodeString& text);
std::size_t characterCount(std::string_view utf8);
// The UTF-16 offset just after the first `count` characters (the length when there are fewer).
std::int32_t offsetAfterGraphemes(const icu::UnicodeString& text, std::int32_t count);
// The UTF-16 offset where the last `count` characters begin (0 when there are fewer).
std::int32_t offsetOfLastGraphemes(const icu::UnicodeString& text, std::int32_t count);
// First / last character, empty for an empty text.
icu::UnicodeString firstGrapheme(const icu::UnicodeString& text);
icu::UnicodeString lastGrapheme(const icu::UnicodeString& text);
// The first `count` characters, never splitting one.
std::string prefix(std::string_view utf8, std::size_t count);

// Full Unicode case mappings, independent of the user's locale.
icu::UnicodeString lowercased(const icu::UnicodeString& text);
std::string lowercased(std::string_view utf8);
inline std::string lowercased(const char* utf8) { return lowercased(std::string_view(utf8)); }
icu::UnicodeString uppercased(const icu::UnicodeString& text);
std::string uppercased(std::string_view utf8);
inline std::string uppercased(const char* utf8) { return uppercased(std::string_view(utf8)); }
icu::UnicodeString uppercasedFirstCharacter(const icu::UnicodeString& text);
// Lower-cased and composed (NFC), so that a composed and a decomposed spelling give the same bytes.
std::string lowercasedComposed(std::string_view utf8);
// Equal as characters: "é" as one code point or as "e" plus a combining accent compare equal; case
// counts.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Whether `text` holds a letter, digit or other word character (so it says something).
bool hasWordCharacter(const icu::UnicodeString& text);
// Whether the last character is a letter, combining marks after it aside (false for an empty text).
bool endsWithLetter(std::string_view utf8);
bool containsDecimalDigit(std::string_view utf8);
// Whether the bytes are text a person could read: well-formed UTF-8 without control characters
// other than tab and line breaks (an image or other binary data read as text fails this).
bool isReadableText(std::string_view bytes);

}  // namespace vantrel::text
