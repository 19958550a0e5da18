#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// "(?:w1|w2|...)" with every word escaped, for the guards and word lists of the stage patterns.
std::string wordAlternation(std::span<const std::string_view> words);
std::string wordAlternation(std::initializer_list<std::string_view> words);

// Words that make the next word a noun or the object of a phrase ("a period", "the comma",
// "in the next paragraph"): a spoken word after them is content, not a command or a filler.
inline constexpr std::string_view kDeterminersAndPrepositions[] = {
    "a",    "an",   "the",   "this",  "that", "these", "those",   "my",    "your",    "his",  "her",
    "its",  "our",  "their", "each",  "every", "any",  "some",    "no",    "one",     "same", "whole",
    "entire", "another", "which", "what", "whose", "per", "in",  "on",    "at",      "from", "into",
    "about", "during", "of",
};

}  // namespace vantrel
