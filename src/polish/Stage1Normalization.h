#pragma once

#include "polish/Sentence.h"
#include "text/EnglishSources.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// The first text stages of the rule-based polisher. Each is a pure function that never fails and
// never returns an empty text for an input that has words. Placeholder tokens (see
// Stage0RegionProtection.h) pass through them untouched.

// A transcript recognised entirely in capitals ("HELLO WORLD") is lower-cased; anything else is
// returned as it is.
std::string normalizeShoutingStyleInput(std::string_view text);

// Tabs become blanks, runs of blanks one blank, runs of three or more newlines two; dictated
// punctuation words become marks ("hello comma world" -> "hello , world"). A punctuation word is
// only converted where it is dictated as one: "a period of time" and "please stop the car" keep
// their words.
std::string normalizeWhitespaceAndSpokenPunctuation(std::string_view text);

// The dictated words that stage turns into a sentence end ("period", "full stop", "question mark",
// "exclamation point"), as UTF-8 byte ranges of `text`, in order. Spoken commands run before the
// polish and need to know where the speaker ended a sentence.
std::vector<std::pair<std::size_t, std::size_t>> spokenSentenceEnds(std::string_view text);

// Hesitations, filler words and phrases, spoken self-corrections, repeated words and letter
// stutters, and a leading discourse word ("So we went" -> "We went"). Fillers are only removed
// where they are fillers: "I like pizza" keeps its "like".
std::string removeSpeechArtifacts(std::string_view text, const text::EnglishSources& english);

// What the speaker kept of a text: its spoken punctuation read and its spoken self-corrections
// applied, as `removeSpeechArtifacts` applies them, and nothing else. A number, name or "no" said before a correction cue and taken
// back by it is no fact the polish must keep.
std::string withSpokenCorrections(std::string_view text, const text::EnglishSources& english);

// Starts new sentences before connecting words ("and then", "however", "first,") where a clause
// follows, splits long "and" chains and, as a last resort, cuts a long unpunctuated text at the
// likeliest sentence end near its middle that the clause reader finds (none found, no cut).
std::string insertSentenceBoundaries(std::string_view text, const text::EnglishSources& english);

// Commas inside one sentence: before a conjunction that opens a clause, around an appositive, the
// serial comma, after a leading "Yes"/"No", before tag questions and a final "right". Only `text`
// changes.
Sentence insertSentenceCommas(const Sentence& sentence);

}  // namespace vantrel
