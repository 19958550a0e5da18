#pragma once

#include <string>

namespace vantrel::bench {

// A dictation of exactly `words` words as a recogniser hands it over: lower case, hesitations and
// fillers, misheard words, spoken numbers, no punctuation. The same text every run.
std::string dictationCorpus(int words);

}  // namespace vantrel::bench
