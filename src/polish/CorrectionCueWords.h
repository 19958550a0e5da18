#pragma once

#include <string_view>

namespace vantrel::speech_artifacts {

// Word classes the correction cues ("I mean", "actually", "wait, no") read to tell a correction
// from a clause of its own, beside the clause words they share with the spoken edits
// (text/Clauses.h). They are deliberately small: where a word is in none of them the cue corrects
// nothing, and every word the speaker said stays.

// Prepositions that open a place, a person or a time said again: "on my cell wait no on my work
// phone", "to anna I mean to maria".
inline constexpr std::string_view kPhrasePrepositions[] = {
    "to",    "in",   "on",     "at",     "for",     "with",    "from",   "by",     "about", "into",   "onto",  "over",
    "under", "near", "behind", "inside", "outside", "through", "across", "around", "after", "before", "until", "during",
};
// Pronouns that take up a thing or a place said before: "I saw the movie actually I saw it twice"
// says the clause again about the same movie. "her", "that" and the like are such a pronoun only
// where no noun of their own follows ("I met her at the gym", not "I met her brother").
inline constexpr std::string_view kTakenUpPronouns[] = {"it", "them", "him", "there"};
inline constexpr std::string_view kTakenUpDeterminers[] = {"her", "that", "this", "these", "those"};
// What a clause said again adds about the same thing: how often, when.
inline constexpr std::string_view kAddedAdverbs[] = {"once",     "twice", "again",  "yesterday", "today",    "tonight",
                                                     "tomorrow", "last",  "every",  "already",   "too",      "early",
                                                     "late",     "first", "before", "myself",    "ourselves"};

// Ordinals as said: "the third house", "the fifth floor".
inline constexpr std::string_view kOrdinalWords[] = {
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "eleventh",
    "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth",
    "twentieth", "thirtieth", "fortieth", "fiftieth", "hundredth", "last",
};
// Words that shade a colour and belong to its value ("dark green").
inline constexpr std::string_view kColourShades[] = {"dark", "light", "pale", "bright", "deep", "navy", "sky",
                                                     "lime", "olive", "hot"};
// Units an amount carries ("two dollars fifty", "nine am"), singular and plural alike.
inline constexpr std::string_view kAmountUnits[] = {
    "dollar", "dollars", "cent", "cents", "buck", "bucks", "pound", "pounds", "euro", "euros", "percent", "am",
    "pm", "o'clock", "hour", "hours", "minute", "minutes", "day", "days", "week", "weeks", "month", "months",
    "year", "years", "mile", "miles", "kilometre", "kilometres", "kilometer", "kilometers", "metre", "metres",
    "meter", "meters", "kilo", "kilos", "gram", "grams", "degree", "degrees",
};
// Words that join the parts of one amount ("three to one", "two point five").
inline constexpr std::string_view kAmountJoiners[] = {"to", "point", "by", "and"};
// Words after a correction's value that stand for the noun of the value it replaces ("the blue one").
inline constexpr std::string_view kNounStandIns[] = {"one", "ones"};

}  // namespace vantrel::speech_artifacts
