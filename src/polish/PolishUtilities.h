#pragma once

#include "polish/Sentence.h"
#include "text/Regex.h"

#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Small stateless operations shared by the rule-based stages, the output validators and the AI
// paths. Text crosses these functions as UTF-8; the stages work on ICU strings inside.

// Protected text is replaced while the stages run by five private-use characters:
// U+E000, U+E100 + kind, U+E200 + min(index / 100, 99), U+E300 + index % 100, U+E001.
// Distinct for indexes 0 to 9999 of one kind; from 9900 on the third character stays at 99, so
// 10000 and above repeat earlier tokens.
std::string placeholderToken(int kindCode, int index);
icu::UnicodeString placeholderTokenUnicode(int kindCode, int index);
inline constexpr int kPlaceholderLength = 5;  // UTF-16 units and characters alike
// Indexes 0 to 9,999 give distinct tokens of one kind; a higher index would repeat one of them.
inline constexpr int kPlaceholderCapacity = 10000;

// Any character of the private-use area U+E000 to U+F8FF (not only token characters).
bool containsPlaceholder(std::string_view text);
bool containsPlaceholder(const icu::UnicodeString& text);

// Appends "." unless the text is empty, already ends in punctuation, "]" or "|", or looks
// structured (lists, headings, tables). A sign that belongs to the word before it ("12%", "C#")
// ends no sentence and gets its period. The text is not trimmed: callers trim first.
std::string ensureTerminalPeriod(std::string_view text);

// The negation words may drop in count when "nothing" / "nobody" become "not ... anything".
bool isNegationRephrase(std::string_view source, std::string_view candidate);

// Capitalised words that look like personal or product names, in order, with repetitions.
std::vector<std::string> likelyNames(std::string_view text);

// "\b(?:no|not|never|...)\b": the negation words the validators count.
inline constexpr std::string_view kNegationPattern =
    "\\b(?:no|not|never|nothing|nobody|none|cannot|can't|don't|doesn't|didn't|won't|wouldn't|shouldn't|"
    "couldn't|isn't|aren't|wasn't|weren't)\\b";

// A stage never turns a text that has words into nothing ("right right" is not nothing) or into
// marks alone ("okay period" is not "."): when its output has no word it gives back its input.
icu::UnicodeString nonEmptyStageOutput(const icu::UnicodeString& input, const icu::UnicodeString& output);
std::string nonEmptyStageOutput(std::string_view input, std::string output);

// Splits at runs of ".", "!", "?" and "…"; a newline after a sentence end opens the next chunk.
// Joining gives the text back except for blanks before a delimiter and stray delimiters.
std::vector<Sentence> splitSentences(std::string_view text);
std::string joinSentences(const std::vector<Sentence>& sentences);

}  // namespace vantrel
