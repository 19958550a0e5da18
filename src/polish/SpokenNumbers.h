#pragma once

#include "polish/Sentence.h"

#include <optional>
#include <string_view>

namespace vantrel {

// Spoken amounts of money, number words, percentages, clock times, one date form, simple fractions
// and placings in written form: "twenty five dollars" -> "$25", "quarter past three" -> "3:15",
// "two thousand users" -> "2,000 users". Compound numbers are added up ("two hundred fifty" ->
// "250", "nineteen ninety" -> "1990"); digits read one by one are one run ("four oh four" ->
// "404"), decimals keep their point ("three point one four" -> "3.14") and a range shares its scale
// and currency ("three to five thousand dollars" -> "$3,000 to $5,000"). "one" stays a word where
// it is a pronoun ("no one came", "the one I want") and becomes a digit where it counts ("one
// percent", "page one", "one or two"). Only `text` changes.
Sentence convertSpokenNumbers(const Sentence& sentence);

// "zero" to "ninety", the words a number is said in; lower case.
bool isSpokenNumberWord(std::string_view word);
// The value of one of those words; nothing for any other.
std::optional<int> spokenNumberValue(std::string_view word);

}  // namespace vantrel
