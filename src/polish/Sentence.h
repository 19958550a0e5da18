#pragma once

#include <string>

namespace vantrel {

// One piece of a split text. It stands for leadingWhitespace + text + delimiter +
// trailingWhitespace, so joining the pieces in order gives the text back.
struct Sentence {
    std::string leadingWhitespace;
    std::string text;
    // The run of sentence-ending punctuation; empty for a final piece without one.
    std::string delimiter;
    std::string trailingWhitespace;
    bool isQuestion = false;

    friend bool operator==(const Sentence&, const Sentence&) = default;
};

}  // namespace vantrel
