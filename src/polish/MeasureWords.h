#pragma once

#include <string_view>

namespace vantrel {

// Nouns a number measures ("minute", "miles", "dollars"): before one of them a number is a count
// or a size, not a clock time or a day of the month. Lower case.
bool isMeasureWord(std::string_view word);

// A noun in its plural form, judged by its form alone: "blocks", "people", "children". Words
// ending in "ss", "us" or "is" ("class", "bus", "this") and short words ("was", "its") are not.
bool looksPlural(std::string_view word);

// The word after a number names what it counts: a measure, or a plural noun that is not one of the
// verbs a date or a time takes as its subject ("march 3 works", "three thirty suits me").
bool countsNounAfterNumber(std::string_view word);

}  // namespace vantrel
