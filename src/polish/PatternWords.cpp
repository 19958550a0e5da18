/*
 * Builds a regex group that matches one of the given words literally, with both overloads sharing
 * the span version's loop.
 */
#include "polish/PatternWords.h"

#include "text/Regex.h"

namespace vantrel {

std::string wordAlternation(std::span<const std::string_view> words) {
    // The group keeps "|" from splitting the pattern around it.
    std::string out = "(?:";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += '|';
        out += Regex::escaped(words[i]);
    }
    out += ')';
    return out;
}

std::string wordAlternation(std::initializer_list<std::string_view> words) {
    return wordAlternation(std::span<const std::string_view>(words.begin(), words.size()));
}

}  // namespace vantrel
