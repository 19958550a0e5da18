#pragma once

#include "polish/Sentence.h"

namespace vantrel {

// Spoken amounts of money, number words, percentages, clock times, one date form, simple fractions
// and placings in written form: "twenty five dollars" -> "$25", "quarter past three" -> "3:15",
// "two thousand users" -> "2,000 users". Compound numbers are added up ("two hundred fifty" ->
// "250", "nineteen ninety" -> "1990"); "one" stays a word where it is a pronoun ("no one came",
// "the one I want") and becomes a digit where it counts ("one percent", "page one"). Only `text`
// changes.
Sentence convertSpokenNumbers(const Sentence& sentence);

}  // namespace vantrel
