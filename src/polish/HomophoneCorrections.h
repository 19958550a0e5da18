#pragma once

#include "polish/Sentence.h"

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace vantrel {

// Words a recogniser cannot tell apart by sound ("their" / "there" / "they're", "your" /
// "you're", "its" / "it's", "affect" / "effect", ...), repaired from the words around them. A fix
// fires only where the context shows that the other word was meant.

struct HomophoneChoice {
    std::string form;  // lower case
    double confidence = 0.0;
};

// From the next word: "there" before an existential verb, "their" before a possessed noun,
// "they're" before a complement.
HomophoneChoice chooseTheirThereTheyre(std::string_view word, std::string_view next);
// "your" before a possessed noun, "you're" before a complement.
HomophoneChoice chooseYourYoure(std::string_view word, std::string_view next);

using HomophoneChooser = HomophoneChoice (*)(std::string_view word, std::string_view next);

// `pattern` captures the word (group 1) and the next word (group 2). Matches are visited from the
// last to the first; a choice of confidence >= 0.75 that differs from the word replaces it.
icu::UnicodeString applyHomophoneRule(const icu::UnicodeString& text, std::string_view pattern,
                                      HomophoneChooser chooser);

// The homophone choosers and the confusable-word rows applied to one sentence's text.
Sentence correctSentenceHomophones(const Sentence& sentence);

}  // namespace vantrel
