#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::text {

// The polishing and sanitizing code works on ICU strings (UTF-16, what the patterns run on) and
// converts only where text enters or leaves it. Bytes that are not UTF-8 arrive as U+FFFD.
icu::UnicodeString fromUtf8(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// User-perceived characters (extended grapheme clusters).
std::int32_t graphemeCount(const icu::UnicodeString& text);
// The UTF-16 offset just after the first `count` characters (the length when there are fewer).
std::int32_t offsetAfterGraphemes(const icu::UnicodeString& text, std::int32_t count);
// The UTF-16 offset where the last `count` characters begin (0 when there are fewer).
std::int32_t offsetOfLastGraphemes(const icu::UnicodeString& text, std::int32_t count);
// First / last character, empty for an empty text.
icu::UnicodeString firstGrapheme(const icu::UnicodeString& text);
icu::UnicodeString lastGrapheme(const icu::UnicodeString& text);

// White space and line breaks: general category Z, tab, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(UChar32 c);
// Horizontal white space: tab and the space separators (general category Zs).
bool isHorizontalWhitespace(UChar32 c);
bool isSpaceOrTab(UChar32 c);
// Any Unicode white space, line breaks included (the class `\s` of the patterns).
bool isPatternWhitespace(UChar32 c);

icu::UnicodeString trimmedWhitespaceAndNewlines(const icu::UnicodeString& text);
icu::UnicodeString trimmedHorizontalWhitespace(const icu::UnicodeString& text);
icu::UnicodeString trimmedSpacesAndTabs(const icu::UnicodeString& text);

// Full Unicode lower-case mapping, independent of the user's locale.
icu::UnicodeString lowercased(const icu::UnicodeString& text);
icu::UnicodeString uppercasedFirstCharacter(const icu::UnicodeString& text);

// Whether `text` holds a letter, digit or other word character (so it says something).
bool hasWordCharacter(const icu::UnicodeString& text);

// Repeatedly replaces runs of `from` by `to` until none is left ("  " -> " ").
icu::UnicodeString collapsingRuns(icu::UnicodeString text, const icu::UnicodeString& run,
                                  const icu::UnicodeString& replacement);

}  // namespace vantrel::text
