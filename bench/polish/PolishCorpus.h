#pragma once

#include <string>
#include <vector>

namespace vantrel::bench {

// A dictation of exactly `words` words as a recogniser hands it over: lower case, hesitations and
// fillers, misheard words, spoken numbers, no punctuation. The same text every run.
std::string dictationCorpus(int words);

// Sentences full of what the number, date and time rules look at: amounts, years, clock times,
// house numbers, day and month names, "may" and "march" as verbs. Lower case, no punctuation.
const std::vector<std::string>& numbersAndDatesSentences();

}  // namespace vantrel::bench
