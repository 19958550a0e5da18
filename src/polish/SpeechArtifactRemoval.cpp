#include "polish/PatternRule.h"
#include "polish/PatternWords.h"
#include "polish/PolishUtilities.h"
#include "polish/SpeechArtifactTables.h"
#include "polish/SpokenCorrections.h"
#include "polish/Stage1Normalization.h"
#include "polish/StageWords.h"
#include "text/Clauses.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace vantrel {
namespace {

using namespace speech_artifacts;
namespace sw = stage_words;

constexpr auto kKeepCase = SentenceStartCase::keep;

icu::UnicodeString collapse(const icu::UnicodeString& text) {
    return text::collapsingRuns(text, u"  ", u" ");
}

// The case-folded text beside the text a step rewrites: a rule whose literal words are not in it
// cannot match, so its pattern is not run. Refreshed only when a rule changed the text.
class FoldedCopy {
public:
    explicit FoldedCopy(const icu::UnicodeString& text) : source_(text), folded_(folded(text)) {}

    bool mayContain(const icu::UnicodeString& foldedPhrase) const { return folded_.indexOf(foldedPhrase) >= 0; }
    bool mayContain(std::string_view phrase) const { return vantrel::mayContain(folded_, phrase); }

    void refresh(const icu::UnicodeString& text) {
        if (text == source_) return;
        source_ = text;
        folded_ = folded(text);
    }

private:
    icu::UnicodeString source_;
    icu::UnicodeString folded_;
};

// What stands in for a removed filler, given the commas the match took on either side: a filler
// between two commas goes with both ("it was, you know, great"); one after a comma takes the comma
// along only where the clause ends anyway ("it works, you know." -> "it works.").
icu::UnicodeString gapFor(const icu::UnicodeString& text, const RegexMatch& m, int leadingCommaGroup,
                          int trailingCommaGroup) {
    const bool leading = m.hasGroup(leadingCommaGroup);
    const bool trailing = m.hasGroup(trailingCommaGroup);
    if (const icu::UnicodeString breaks = sw::lineBreaksIn(text, m.start, m.end); !breaks.isEmpty()) return breaks;
    if (leading && !trailing) return icu::UnicodeString(sw::closesClause(text, m.end) ? u"" : u", ");
    return icu::UnicodeString(u" ");
}

bool placeAllows(const FillerRule& rule, const icu::UnicodeString& text, int32_t phraseStart, int32_t phraseEnd) {
    const icu::UnicodeString before = sw::previousWord(text, phraseStart);
    const bool leading = sw::opensSentence(text, phraseStart);
    const bool trailing = sw::closesClause(text, phraseEnd);
    switch (rule.place) {
        case FillerPlace::anywhere: break;
        case FillerPlace::clauseEdge:
            if (!leading && !trailing) return false;
            break;
        case FillerPlace::leading:
            if (!leading && !(rule.onlyAfter.size() > 0 && sw::isOneOf(before, rule.onlyAfter))) return false;
            break;
        case FillerPlace::trailing:
            if (!trailing) return false;
            break;
    }
    return true;
}

// Whether the phrase at [phraseStart, phraseEnd) is a filler where it stands.
bool isFillerHere(const FillerRule& rule, const icu::UnicodeString& text, int32_t phraseStart, int32_t phraseEnd) {
    if (rule.correctionCue && cueBetweenValues(text, phraseStart, phraseEnd)) return false;
    const icu::UnicodeString before = sw::previousWord(text, phraseStart);
    const icu::UnicodeString after = sw::nextWord(text, phraseEnd);
    const bool leading = sw::opensSentence(text, phraseStart);
    if (!before.isEmpty() && sw::isOneOf(before, rule.notAfter)) return false;
    if (rule.onlyAfter.size() > 0 && !leading && !sw::isOneOf(before, rule.onlyAfter)) return false;
    if (!after.isEmpty() && sw::isOneOf(after, rule.notBefore)) return false;
    if (rule.needsFollowingWord && !leading && after.isEmpty()) return false;
    return placeAllows(rule, text, phraseStart, phraseEnd);
}

bool leadingFillerAllowed(const FillerRule& rule, const icu::UnicodeString& text, int32_t phraseEnd) {
    if (rule.leadingOnlyBefore.size() == 0) {
        const icu::UnicodeString after = sw::nextWord(text, phraseEnd);
        return after.isEmpty() || !sw::isOneOf(after, rule.notBefore);
    }
    if (sw::nextNonSpace(text, phraseEnd) == u',') return true;
    const icu::UnicodeString rest = text::lowercased(icu::UnicodeString(text, phraseEnd));
    for (auto phrase : rule.leadingOnlyBefore) {
        const icu::UnicodeString p = text::fromUtf8(" ") + text::fromUtf8(phrase);
        if (rest.startsWith(p) && (rest.length() == p.length() || !sw::isWordCharacter(rest.char32At(p.length()))))
            return true;
    }
    return false;
}

// Step 2: hesitation sounds, with the commas around them.
icu::UnicodeString removeHesitations(icu::UnicodeString text) {
    static const std::vector<Regex> patterns = [] {
        std::vector<Regex> out;
        for (auto word : kHesitationWords)
            out.push_back(Regex::constant("(,\\s*)?\\b" + Regex::escaped(word) + "\\b(\\s*,)?", kRegexCaseInsensitive));
        return out;
    }();
    FoldedCopy fold(text);
    for (std::size_t i = 0; i < kHesitationWords.size(); ++i) {
        if (!fold.mayContain(kHesitationWords[i])) continue;
        const bool unitSensitive = kHesitationWords[i] == kHesitationNotAfterNumber;
        text = patterns[i].replacingAll(
            text,
            [&](const RegexMatch& m) {
                if (unitSensitive) {
                    const int32_t at = m.hasGroup(1) ? m.groups[1].first : m.start;
                    int32_t p = at;
                    while (p > 0 && text.charAt(p - 1) == u' ') --p;
                    if (p > 0 && u_isdigit(text.char32At(text.moveIndex32(p, -1)))) return m.group(text, 0);
                }
                return gapFor(text, m, 1, 2);
            },
            kKeepCase);
        fold.refresh(text);
    }
    return collapse(text);
}

// Whether the word after `phraseEnd` is a verb the phrase's modal governs, not words it interrupts.
bool verbFollows(const icu::UnicodeString& text, int32_t phraseEnd, const text::EnglishSources& english) {
    const icu::UnicodeString after = sw::nextWord(text, phraseEnd);
    if (after.isEmpty()) return false;
    if (sw::isOneOf(after, kAfterModal)) return true;
    const std::string word = text::toUtf8(text::lowercased(after));
    return text::mayBeVerb(word, english) && !text::isTensedVerb(word, english);
}

// Step 3: fillers after a word, then at the very start.
icu::UnicodeString removeFillerPhrases(icu::UnicodeString text, const text::EnglishSources& english) {
    struct Compiled {
        const FillerRule* rule;
        Regex afterWord;
        Regex atStart;
        icu::UnicodeString keyword;
    };
    static const std::vector<Compiled> patterns = [] {
        std::vector<Compiled> out;
        for (const auto& rule : kFillerPhrases) {
            const std::string phrase = Regex::escaped(rule.phrase);
            out.push_back({&rule, Regex::constant("(\\b\\w+\\s+)" + phrase + "\\b(\\s*,)?", kRegexCaseInsensitive),
                           Regex::constant("^\\s*" + phrase + "\\b(\\s*,)?", kRegexCaseInsensitive),
                           folded(text::fromUtf8(rule.phrase))});
        }
        return out;
    }();
    FoldedCopy fold(text);
    for (const auto& p : patterns) {
        if (!fold.mayContain(p.keyword)) continue;
        text = p.afterWord.replacingAll(
            text,
            [&](const RegexMatch& m) {
                const int32_t phraseStart = m.groups[1].second;
                const int32_t phraseEnd = m.hasGroup(2) ? m.groups[2].first : m.end;
                // A comma before the filler ("it was, like, great") means it is set off, not filler
                // speech between words; the pattern already requires a plain word there.
                if (!isFillerHere(*p.rule, text, phraseStart, phraseEnd) ||
                    (p.rule->notBeforeVerb && verbFollows(text, phraseEnd, english)))
                    return m.group(text, 0);
                return m.group(text, 1) + u" ";
            },
            kKeepCase);
        fold.refresh(text);
    }
    for (const auto& p : patterns) {
        if (!fold.mayContain(p.keyword)) continue;
        text = p.atStart.replacingAll(
            text,
            [&](const RegexMatch& m) {
                const int32_t phraseEnd = m.hasGroup(1) ? m.groups[1].first : m.end;
                if (!leadingFillerAllowed(*p.rule, text, phraseEnd) ||
                    (p.rule->notBeforeVerb && verbFollows(text, phraseEnd, english)))
                    return m.group(text, 0);
                return icu::UnicodeString(u" ");
            },
            kKeepCase);
        fold.refresh(text);
    }
    return collapse(text);
}

// Steps 4 and 5: fillers removed where their rule allows, with the commas around them.
icu::UnicodeString removeGuardedFillers(icu::UnicodeString text, std::span<const FillerRule> rules,
                                        const std::vector<Regex>& compiled) {
    FoldedCopy fold(text);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const FillerRule& rule = rules[i];
        if (!fold.mayContain(rule.phrase)) continue;
        text = compiled[i].replacingAll(
            text,
            [&](const RegexMatch& m) {
                const int32_t phraseStart = m.groups[2].first;
                const int32_t phraseEnd = m.groups[2].second;
                if (!isFillerHere(rule, text, phraseStart, phraseEnd)) return m.group(text, 0);
                return gapFor(text, m, 1, 3);
            },
            kKeepCase);
        fold.refresh(text);
    }
    return text;
}

std::vector<Regex> compileGuarded(std::span<const FillerRule> rules) {
    std::vector<Regex> out;
    for (const auto& rule : rules)
        out.push_back(Regex::constant("(,\\s*)?\\b(" + Regex::escaped(rule.phrase) + ")\\b(\\s*,)?", kRegexCaseInsensitive));
    return out;
}

// The match of a comma-bounded cue starts at the word it would replace; group 1 is the rest.
bool isAside(const icu::UnicodeString& text, const RegexMatch& m) {
    const icu::UnicodeString replaced = sw::nextWord(text, m.start);
    const icu::UnicodeString following = sw::nextWord(text, m.groups[1].first);
    return sw::isOneOf(replaced, kAsideBefore) || sw::isOneOf(following, kAsideAfter);
}

// What follows a frame ("let me rephrase", "what I meant is") is the restatement where a comma or
// colon sets it off or it stands alone; otherwise the frame governs it.
bool isRestatement(const icu::UnicodeString& text, const RegexMatch& m, const text::EnglishSources& english) {
    for (int32_t i = m.groups[1].first; i > m.start && !sw::isWordCharacter(text.char32At(i - 1)); --i)
        if (text.charAt(i - 1) == u',' || text.charAt(i - 1) == u':') return true;
    return standsAlone(m.group(text, 1), english);
}

// Step 6: spoken self-corrections, dangling dashes, doubled articles and conjunctions.
icu::UnicodeString applySelfCorrections(icu::UnicodeString text, const text::EnglishSources& english) {
    struct Compiled {
        Regex regex;
        icu::UnicodeString replacement;
        bool mayBeAside;
        bool opensSentenceOnly;
        bool framesRestatement;
        // The rule takes the one word before its cue for the word the correction replaces.
        bool replacesWordBefore;
        icu::UnicodeString keyword;
    };
    static const std::vector<Compiled> rules = [] {
        std::vector<Compiled> out;
        for (const auto& rule : kSelfCorrections) {
            const std::string_view pattern = rule.pattern;
            const bool wordBefore = pattern.starts_with(R"(\b\w+)") || pattern.starts_with(R"((?i)\b\w+)");
            out.push_back({Regex::constant(rule.pattern, kRegexCaseInsensitive), text::fromUtf8(rule.replacement),
                           rule.mayBeAside, rule.opensSentenceOnly, rule.framesRestatement, wordBefore,
                           folded(text::fromUtf8(rule.keyword))});
        }
        return out;
    }();
    static const Regex trailingDashes = Regex::constant("\\s*—+\\s*$");
    // "\\b" changes no result (the leftmost match starts at a word start anyway) but spares
    // retrying from inside every word of a long text.
    static const Regex wordThenDash = Regex::constant("\\b(\\w+)\\s*—\\s*$");
    static const Regex doubledArticle = Regex::constant("\\b(the|a|an)\\s+\\1\\b", kRegexCaseInsensitive);
    static const Regex doubledConjunction = Regex::constant("\\b(and|or|but)\\s+\\1\\b", kRegexCaseInsensitive);
    FoldedCopy fold(text);
    for (const auto& rule : rules) {
        if (!fold.mayContain(rule.keyword)) continue;
        if (!rule.mayBeAside && !rule.opensSentenceOnly && !rule.replacesWordBefore) {
            text = rule.regex.replacingAll(text, rule.replacement, kKeepCase);
            fold.refresh(text);
            continue;
        }
        text = rule.regex.replacingAll(
            text,
            [&](const RegexMatch& m) {
                bool kept = rule.opensSentenceOnly ? !sw::opensSentence(text, m.start) : rule.mayBeAside && isAside(text, m);
                if (!kept && rule.framesRestatement) kept = !isRestatement(text, m, english);
                if (!kept && rule.replacesWordBefore)
                    kept = !replacesWordBeforeCue(sw::nextWord(text, m.start), m.group(text, 1), english);
                return m.group(text, kept ? 0 : 1);
            },
            kKeepCase);
        fold.refresh(text);
    }
    text = trailingDashes.replacingAll(text, u"");
    text = wordThenDash.replacingAll(text, u"$1");
    text = doubledArticle.replacingAll(text, u"$1");
    text = doubledConjunction.replacingAll(text, u"$1");
    return text;
}

// Step 7: a word said three times, a two-word phrase said twice, a doubled function word, letter
// stutters. Digits and number words are never collapsed: "five five five" is a phone number.
icu::UnicodeString collapseRepetitions(icu::UnicodeString text, const text::EnglishSources& english) {
    static const Regex tripled = Regex::constant("\\b(\\w+)\\s+\\1\\s+\\1\\b", kRegexCaseInsensitive);
    static const Regex phraseTwice = Regex::constant("\\b((\\w+)\\s+(\\w+))\\s+\\1\\b", kRegexCaseInsensitive);
    static const Regex functionWord = Regex::constant(
        "\\b(the|a|an|this|that|these|those|it|he|she|we|they|i|you)\\s+\\1\\b", kRegexCaseInsensitive);
    static const Regex letterStutter = Regex::constant("\\b([A-Za-z])\\-\\1\\-");
    static const Regex partialWord = Regex::constant("\\b([A-Za-z]{1,2})\\-([A-Za-z]{3,})\\b");

    const auto collapseTo1 = [&](const Regex& regex, std::initializer_list<int> numberGroups) {
        for (int round = 0; round < 5; ++round) {
            const icu::UnicodeString next = regex.replacingAll(
                text,
                [&](const RegexMatch& m) {
                    for (int g : numberGroups)
                        if (isNumberWord(m.group(text, g))) return m.group(text, 0);
                    return m.group(text, 1);
                },
                kKeepCase);
            if (next == text) break;
            text = next;
        }
    };
    collapseTo1(tripled, {1});
    collapseTo1(phraseTwice, {2, 3});
    // A pronoun that ends one clause as its object and opens the next as its subject is said twice
    // on purpose: "i need it it is fine", "done with it it is", "i told him that that depends".
    static constexpr std::string_view kGoverningWords[] = {"with", "to", "for", "of", "at", "on", "in", "from", "about", "by"};
    text = functionWord.replacingAll(
        text,
        [&](const RegexMatch& m) {
            const icu::UnicodeString word = text::lowercased(m.group(text, 1));
            const std::string before = text::toUtf8(text::lowercased(sw::previousWord(text, m.start)));
            const std::string after = text::toUtf8(text::lowercased(sw::nextWord(text, m.end)));
            const bool objectBefore =
                word == u"that" || (!before.empty() && (text::mayBeVerb(before, english) ||
                                                        sw::isOneOf(text::fromUtf8(before), kGoverningWords)));
            // The second holding its verb ("that that's", "it it's") is a subject with it.
            const bool contracted = m.end < text.length() && (text.charAt(m.end) == u'\'' || text.charAt(m.end) == 0x2019);
            if (objectBefore && (contracted || text::isVerb(after, english) || text::isTensedVerb(after, english)))
                return m.group(text, 0);
            return m.group(text, 1);
        },
        kKeepCase);
    text = letterStutter.replacingAll(text, u"");
    // "th-this" is a stutter; "re-enter", "re-read", "e-mail", "ex-wife" and the "on-one" of
    // "one-on-one" are words.
    text = partialWord.replacingAll(text, [&](const RegexMatch& m) {
        const icu::UnicodeString head = text::lowercased(m.group(text, 1));
        const icu::UnicodeString word = m.group(text, 2);
        const bool insideCompound = m.start > 0 && text.charAt(m.start - 1) == u'-';
        if (!insideCompound && !sw::isOneOf(head, kWordPrefixes) && text::lowercased(word).startsWith(head))
            return word;
        return m.group(text, 0);
    });
    return text;
}

// Step 9: "So we went home" -> "We went home". Words that are also verbs or adverbs count only
// before a clause: "Look at this", "See you tomorrow" and "So much to do" stay.
icu::UnicodeString removeLeadingDiscourseWord(icu::UnicodeString text) {
    static const std::vector<Regex> patterns = [] {
        std::vector<Regex> out;
        for (auto word : kDiscourseStarters)
            out.push_back(Regex::constant("^\\s*" + Regex::escaped(word) + "\\b", kRegexCaseInsensitive));
        return out;
    }();
    int32_t start = 0;
    while (start < text.length() && text::isWhitespaceOrNewline(text.char32At(start))) start = text.moveIndex32(start, 1);
    int32_t end = start;
    while (end < text.length() && !text::isWhitespaceOrNewline(text.char32At(end))) end = text.moveIndex32(end, 1);
    const icu::UnicodeString first = text::lowercased(icu::UnicodeString(text, start, end - start));
    for (std::size_t i = 0; i < kDiscourseStarters.size(); ++i) {
        const std::string_view word = kDiscourseStarters[i];
        if (first != text::fromUtf8(word)) continue;
        const icu::UnicodeString next = sw::nextWord(text, end);
        if (word == "so" || word == "now") {
            if (!sw::isOneOf(next, kPronounsAndDeterminers)) return text;
        } else if (word == "look" || word == "listen" || word == "see") {
            if (!sw::isOneOf(next, kVerbDiscourseFollowers)) return text;
        }
        return patterns[i].replacingAll(text, u" ", kKeepCase);
    }
    return text;
}

}  // namespace

std::string withSpokenCorrections(std::string_view input, const text::EnglishSources& english) {
    // A cue set off by spoken commas ("monday comma wait comma no comma tuesday") is one only once
    // they are marks.
    icu::UnicodeString text = u" " + text::fromUtf8(normalizeWhitespaceAndSpokenPunctuation(input)) + u" ";
    text = applySelfCorrections(correctPairedValues(text, english), english);
    return text::toUtf8(text::trimmedSpacesAndTabs(collapse(text)));
}

std::string removeSpeechArtifacts(std::string_view input, const text::EnglishSources& english) {
    static const std::vector<Regex> trailingFillers = compileGuarded(kTrailingFillers);
    static const std::vector<Regex> fixedFillers = compileGuarded(kFixedFillerPhrases);

    const icu::UnicodeString original = text::fromUtf8(input);
    icu::UnicodeString text = u" " + original + u" ";
    text = removeHesitations(text);
    text = correctPairedValues(text, english);
    text = removeFillerPhrases(text, english);
    text = removeGuardedFillers(text, kTrailingFillers, trailingFillers);
    text = removeGuardedFillers(text, kFixedFillerPhrases, fixedFillers);
    text = applySelfCorrections(text, english);
    text = collapseRepetitions(text, english);
    text = collapse(text);
    text = removeLeadingDiscourseWord(text);
    text = text::trimmedSpacesAndTabs(collapse(text));
    return text::toUtf8(nonEmptyStageOutput(original, text));
}

}  // namespace vantrel
