#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::LeadingSpace {

// Whether `text`, pasted at a cursor with `before` just in front of it (the last characters there;
// empty: the start of the field), begins with one space, so that it does not run into what it
// follows. After any character one sees (a word, a sentence mark, a closing bracket or quote, a
// symbol, an emoji), judged by the last character as the user sees it; never at the start of a
// field or line, after white space, after a mark that opens what follows (a bracket, a quote, "¿")
// or joins it to what precedes (a hyphen, a dash, "_"), and never before a text that begins with
// white space or with a mark that belongs to what precedes it.
bool wanted(std::string_view before, std::string_view text);
// Whether `text` may begin with a space at all, whatever precedes it.
bool acceptsSpaceBefore(std::string_view text);

// What wanted() reads of what stands before a cursor: its last characters, each kept whole.
inline constexpr std::int32_t kTailCharacters = 2;
// The end of `text`: its last kTailCharacters characters.
std::string tail(std::string_view text);

}  // namespace vantrel::LeadingSpace
