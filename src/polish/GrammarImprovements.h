#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Common spoken grammar slips fixed from fixed phrase tables, whole phrase by whole phrase:
// agreement ("she don't"), past participles ("have went"), prepositions ("arrive to"), double
// negatives, doubled comparatives, adjectives for adverbs, word order and articles. A phrase that
// opens a sentence keeps its capital. With `runOnSplitting`, three clauses run together become
// three sentences.
std::string applyGrammarImprovements(std::string_view text, bool runOnSplitting);

}  // namespace vantrel
