#pragma once

#include "text/EnglishSources.h"

#include <unicode/unistr.h>

#include <cstdint>

namespace vantrel::speech_artifacts {

// "the call is at four I mean five" -> "the call is at five". The words after a correction cue
// ("I mean", "actually", "wait no", "or rather") replace what they plainly pair with: a value by
// the whole value of its kind ("a dollar fifty I mean two dollars fifty", "the third house I mean
// the fourth"), a phrase said again with a word changed ("go to the bank I mean go to the post
// office"). Words after the cue that make a clause of their own correct nothing: every word
// stays, and the filler rules decide about the cue alone.
icu::UnicodeString correctPairedValues(const icu::UnicodeString& text, const text::EnglishSources& english);

// Whether a correction cue at [start, end) stands between two values that did not pair ("ten
// dollars I mean twelve", "two kids actually three"): taking it out would leave two values side by
// side.
bool cueBetweenValues(const icu::UnicodeString& text, std::int32_t start, std::int32_t end);

// Whether the words said after a cue set off by commas or a dash replace `replaced`, the one word
// before the cue: not where that word is a verb they do not say again ("He said, wait, no, don't
// go"), nor a pronoun they say again ("call me — actually no — text me"), nor where they make a
// clause of their own ("I paid ten dollars, I mean, that was the price").
bool replacesWordBeforeCue(const icu::UnicodeString& replaced, const icu::UnicodeString& correction,
                           const text::EnglishSources& english);

// Whether the words stand alone as what a speaker meant: a clause of their own ("we should wait",
// "the launch is Monday") or a value ("Tuesday", "five dollars"), not a phrase that another verb
// governs ("the question for the new students", "in the email").
bool standsAlone(const icu::UnicodeString& words, const text::EnglishSources& english);

// Digits or a number word: "five five five" is a phone number, not a stutter.
bool isNumberWord(const icu::UnicodeString& word);

}  // namespace vantrel::speech_artifacts
