#pragma once

#include "polish/Sentence.h"

namespace vantrel {

// The last two steps of the per-sentence corrections: is the sentence a question, and its first
// letter and the pronoun "I" in capitals.

// A sentence becomes a question (delimiter "?", isQuestion true) when it already ends in "?", opens
// with a question word or an auxiliary in question order ("can we meet", "what is", "isn't it"), or
// ends in a tag ("isn't it", ", right"). Statements that merely begin like one stay statements:
// "Amazing work", "When I got home I slept", "Don't forget the milk", "Turn right".
Sentence detectQuestion(const Sentence& sentence);

// First letter upper-cased; "i" and "i'm" written "I" and "I'm"; names of days and months
// capitalised ("friday afternoon" -> "Friday afternoon"), "may" and "march" only where they name
// the month ("in may", "march 3", not "we may march").
Sentence capitalizeSentence(const Sentence& sentence);

}  // namespace vantrel
