#pragma once

#include "text/Regex.h"

#include <unicode/unistr.h>

#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// Says whether one match of a rule's pattern may be replaced, from the words around it.
using MatchGuard = bool (*)(const icu::UnicodeString& text, const RegexMatch& match);

// One row of a fixed replacement table: an ICU pattern, its replacement template ("$1" is group 1)
// and, for rows that would also fire on ordinary English, the guard that narrows them. A row with a
// keyword runs only when the case-folded text contains it (every match of the pattern does), which
// spares most rows their pattern run.
struct PatternRule {
    std::string_view pattern;
    std::string_view replacement;
    MatchGuard guard = nullptr;
    std::string_view keyword = {};
};

// A (wrong phrase, right phrase) row matched as a whole phrase: "\b" + the phrase written
// literally + "\b". The right phrase is inserted as written.
struct PhraseRule {
    std::string_view phrase;
    std::string_view replacement;
    MatchGuard guard = nullptr;
};

// A case-insensitive phrase can only match where its case-folded form occurs in the case-folded
// text: a cheap test that spares a rule its pattern run on most texts.
icu::UnicodeString folded(const icu::UnicodeString& text);
bool mayContain(const icu::UnicodeString& foldedText, std::string_view phrase);

// "\b" + `phrase` escaped + "\b".
std::string wholePhrasePattern(std::string_view phrase);

// The replacement template expanded for one match, as ICU expands it: "$n" takes as many digits
// as name an existing group, "\x" is a literal x.
icu::UnicodeString expandTemplate(const icu::UnicodeString& replacementTemplate, const icu::UnicodeString& text,
                                  const RegexMatch& match);

// Every match of the rule replaced, left to right, except where its guard says no. A pattern that
// does not compile leaves the text as it is.
icu::UnicodeString applyPatternRule(const icu::UnicodeString& text, const PatternRule& rule, RegexOptions options,
                                    SentenceStartCase caseRule = SentenceStartCase::keep);
icu::UnicodeString applyPhraseRule(const icu::UnicodeString& text, const PhraseRule& rule,
                                   SentenceStartCase caseRule = SentenceStartCase::keep);

// Rows applied in order, each to the result of the previous one.
icu::UnicodeString applyPatternRules(const icu::UnicodeString& text, std::span<const PatternRule> rules,
                                     RegexOptions options, SentenceStartCase caseRule = SentenceStartCase::keep);
icu::UnicodeString applyPhraseRules(const icu::UnicodeString& text, std::span<const PhraseRule> rules,
                                    SentenceStartCase caseRule = SentenceStartCase::keep);

}  // namespace vantrel
