#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::stage_words {

// The word context around a match, as the stages' guards look at it. Positions are UTF-16
// offsets; words are runs of word characters and apostrophes, lower-cased.

bool isWordCharacter(UChar32 c);  // what "\w" matches
bool isLineTerminator(UChar32 c);  // what "." does not match

// The word that ends right before `at` (white space between is skipped); empty when a mark or the
// start of the text comes first.
icu::UnicodeString previousWord(const icu::UnicodeString& text, std::int32_t at);
// The word that starts at or after `at` (white space skipped); empty when a mark or the end comes
// first.
icu::UnicodeString nextWord(const icu::UnicodeString& text, std::int32_t at);
// Only white space lies between the start of the text, a line break or a sentence mark and `at`.
bool opensSentence(const icu::UnicodeString& text, std::int32_t at);
// Only white space lies between `at` and the end of the text, a line break or a mark.
bool closesClause(const icu::UnicodeString& text, std::int32_t at);
// The first character at or after `at` that is not white space (or 0 at the end).
UChar32 nextNonSpace(const icu::UnicodeString& text, std::int32_t at);

// The line breaks among text[start, end), in order (empty when there are none). Rules that
// rewrite the white space between words keep these, so paragraphs and lines survive.
icu::UnicodeString lineBreaksIn(const icu::UnicodeString& text, std::int32_t start, std::int32_t end);
bool hasLineBreak(const icu::UnicodeString& text, std::int32_t start, std::int32_t end);

bool isOneOf(const icu::UnicodeString& word, std::span<const std::string_view> words);

}  // namespace vantrel::stage_words
