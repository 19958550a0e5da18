#pragma once

#include <string>
#include <string_view>

namespace vantrel::LeadingSpace {

// Whether `text`, pasted at a cursor with `before` just in front of it (the last characters there;
// empty: the start of the field), begins with one space, so that it does not run into the word or
// sentence it follows. Only after a letter, a digit, a sentence mark (. , ; : ! ? …) or a closing
// bracket or quote; never at the start of a field or line, after white space, an opening bracket
// or quote, or anything else, and never before a text that begins with white space or with a mark
// that belongs to what precedes it.
bool wanted(std::string_view before, std::string_view text);
// Whether `text` may begin with a space at all, whatever precedes it.
bool acceptsSpaceBefore(std::string_view text);

// The end of `text`: as much of what stands before a cursor as wanted() reads.
std::string tail(std::string_view text);

}  // namespace vantrel::LeadingSpace
