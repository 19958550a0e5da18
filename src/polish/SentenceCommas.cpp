#include "polish/PolishUtilities.h"
#include "polish/SentenceBoundaryTables.h"
#include "polish/Stage1Normalization.h"
#include "polish/StageWords.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <vector>

namespace vantrel {
namespace {

using namespace sentence_tables;
namespace sw = stage_words;

bool isRegexSpace(UChar32 c) {
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

// Whether a clause opens at `at`: a subject pronoun, or "it" / "that" / "you" ... followed by a verb.
bool clauseOpensAt(const icu::UnicodeString& text, int32_t at, bool nominativeOnly) {
    const icu::UnicodeString first = sw::nextWord(text, at);
    if (first.isEmpty()) return false;
    if (nominativeOnly) return sw::isOneOf(first, kNominativeSubjects);
    if (sw::isOneOf(first, kClauseSubjects)) return true;
    if (!sw::isOneOf(first, kAmbiguousSubjects)) return false;
    int32_t i = at;
    while (i < text.length() && isRegexSpace(text.char32At(i))) i = text.moveIndex32(i, 1);
    while (i < text.length() && !isRegexSpace(text.char32At(i))) i = text.moveIndex32(i, 1);
    return sw::isOneOf(sw::nextWord(text, i), kFiniteVerbs);
}

// A comma before a coordinating conjunction that joins two clauses: "I wanted to go but he said
// no". The clause before holds at least three words and ends in a word character (so a
// conjunction after a comma is left alone); the conjunction is followed by the subject of a new
// clause.
//
// This is the search "(\b\w+\s+\w+\s+\w+.*?\w+)\s+(conj)\s+(?=subject)" done directly: every
// conjunction that could end such a clause is found first, and for each possible start the
// earliest reachable one is looked up, so a long sentence costs linear time instead of a scan to
// its end from every word.
icu::UnicodeString commaBeforeConjunction(const icu::UnicodeString& text, std::string_view conjunction) {
    const icu::UnicodeString conj = text::fromUtf8(conjunction);
    const bool nominativeOnly = conjunction == "for";
    struct Candidate {
        int32_t spaceStart;  // the white space before the conjunction
        int32_t end;         // after the white space that follows it
    };
    std::vector<Candidate> candidates;
    for (int32_t at = text.indexOf(conj); at >= 0; at = text.indexOf(conj, at + 1)) {
        const int32_t after = at + conj.length();
        if (at == 0 || !isRegexSpace(text.char32At(text.moveIndex32(at, -1)))) continue;
        if (after >= text.length() || !isRegexSpace(text.char32At(after))) continue;
        int32_t spaceStart = at;
        while (spaceStart > 0 && isRegexSpace(text.char32At(text.moveIndex32(spaceStart, -1))))
            spaceStart = text.moveIndex32(spaceStart, -1);
        if (spaceStart == 0 || !sw::isWordCharacter(text.char32At(text.moveIndex32(spaceStart, -1)))) continue;
        int32_t end = after;
        while (end < text.length() && isRegexSpace(text.char32At(end))) end = text.moveIndex32(end, 1);
        if (!clauseOpensAt(text, end, nominativeOnly)) continue;
        // A line break already separates the clauses; the comma would take its place.
        if (sw::hasLineBreak(text, spaceStart, end)) continue;
        candidates.push_back({spaceStart, end});
    }
    if (candidates.empty()) return text;

    // Line breaks end the ".*?" of the search: count them to test a span in constant time.
    std::vector<int32_t> breaksBefore(static_cast<std::size_t>(text.length()) + 1, 0);
    for (int32_t i = 0; i < text.length(); ++i)
        breaksBefore[static_cast<std::size_t>(i) + 1] =
            breaksBefore[static_cast<std::size_t>(i)] + (sw::isLineTerminator(text.charAt(i)) ? 1 : 0);
    const auto hasBreak = [&](int32_t from, int32_t to) {
        return breaksBefore[static_cast<std::size_t>(to)] > breaksBefore[static_cast<std::size_t>(from)];
    };
    const auto isWord = [&](int32_t i) { return i < text.length() && sw::isWordCharacter(text.char32At(i)); };
    const auto skipWord = [&](int32_t i) {
        while (isWord(i)) i = text.moveIndex32(i, 1);
        return i;
    };
    const auto skipSpace = [&](int32_t i) {
        while (i < text.length() && isRegexSpace(text.char32At(i))) i = text.moveIndex32(i, 1);
        return i;
    };

    icu::UnicodeString out;
    int32_t copied = 0;
    int32_t s = 0;
    while (s < text.length()) {
        const bool wordStart = isWord(s) && (s == 0 || !sw::isWordCharacter(text.char32At(text.moveIndex32(s, -1))));
        if (!wordStart) {
            s = text.moveIndex32(s, 1);
            continue;
        }
        // Three words separated only by white space; the clause text then runs on from the third.
        const int32_t end1 = skipWord(s);
        const int32_t start2 = skipSpace(end1);
        const int32_t end2 = skipWord(start2);
        const int32_t start3 = skipSpace(end2);
        if (start2 == end1 || end2 == start2 || start3 == end2 || !isWord(start3)) {
            s = text.moveIndex32(s, 1);
            continue;
        }
        auto it = std::lower_bound(candidates.begin(), candidates.end(), start3 + 2,
                                   [](const Candidate& c, int32_t pos) { return c.spaceStart < pos; });
        if (it == candidates.end() || hasBreak(start3, it->spaceStart)) {
            s = text.moveIndex32(s, 1);
            continue;
        }
        out.append(text, copied, it->spaceStart - copied);
        out.append(u", ");
        out.append(conj);
        out.append(u' ');
        copied = it->end;
        s = it->end;
        // Later searches start behind this match, so earlier candidates are spent.
        candidates.erase(candidates.begin(), it + 1);
        if (candidates.empty()) break;
    }
    out.append(text, copied, text.length() - copied);
    return out;
}

// "Sarah the manager will call" -> "Sarah, the manager, will call", for a name that opens the
// sentence or a clause ("Today the team will meet" and "in Paris the weather is" stay).
icu::UnicodeString commasAroundAppositive(const icu::UnicodeString& text) {
    static const Regex appositive = Regex::constant(
        "\\b([A-Z][a-z]+)\\s+(the\\s+\\w+(?:\\s+\\w+)?)\\s+(will|shall|is|was|has|can|should|would|must)");
    return appositive.replacingAll(text, [&](const RegexMatch& m) {
        const icu::UnicodeString head = m.group(text, 1);
        std::string headUtf8 = text::toUtf8(head);
        const bool excluded = std::find(std::begin(kNotAppositiveHeads), std::end(kNotAppositiveHeads), headUtf8) !=
                              std::end(kNotAppositiveHeads);
        const icu::UnicodeString before = sw::previousWord(text, m.start);
        const bool opensClause = text::trimmed(icu::UnicodeString(text, 0, m.start)).isEmpty() ||
                                 sw::isOneOf(before, std::initializer_list<std::string_view>{"and", "but", "so"}) ||
                                 (before.isEmpty() && text::trimmedHorizontalWhitespace(icu::UnicodeString(text, 0, m.start))
                                                          .endsWith(icu::UnicodeString(u",")));
        if (excluded || !opensClause || sw::hasLineBreak(text, m.start, m.end)) return m.group(text, 0);
        return m.group(text, 1) + u", " + m.group(text, 2) + u", " + m.group(text, 3);
    });
}

// "apples, pears and plums" -> "apples, pears, and plums". A comma that closes an introductory
// phrase ("After lunch, Bob and Sue left") is not a list, so no comma is added there.
icu::UnicodeString serialComma(const icu::UnicodeString& text) {
    static const Regex list = Regex::constant("\\b(\\w+),\\s+(\\w+)\\s+and\\s+(\\w+)", kRegexCaseInsensitive);
    const icu::UnicodeString opening = sw::nextWord(text, 0);
    const bool introductory = sw::isOneOf(opening, kIntroductoryWords);
    const int32_t firstComma = text.indexOf(u',');
    return list.replacingAll(text, [&](const RegexMatch& m) {
        if (introductory && m.groups[1].second == firstComma) return m.group(text, 0);
        if (sw::hasLineBreak(text, m.start, m.end)) return m.group(text, 0);
        return m.group(text, 1) + u", " + m.group(text, 2) + u", and " + m.group(text, 3);
    });
}

icu::UnicodeString commaAfterLeadingAnswer(const icu::UnicodeString& text) {
    static const Regex answer = Regex::constant("^(Yes|No)\\s+(?=[A-Z])");
    return answer.replacingAll(text, [&](const RegexMatch& m) {
        if (sw::hasLineBreak(text, m.start, m.end)) return m.group(text, 0);
        return m.group(text, 1) + u", ";
    });
}

// "It is nice isn't it" -> "It is nice, isn't it"; not where the words are the clause itself
// ("Well that isn't it", "Why don't you").
icu::UnicodeString commaBeforeTagQuestion(icu::UnicodeString text) {
    struct Compiled {
        Regex regex;
        icu::UnicodeString replacement;
    };
    static const std::vector<Compiled> rules = [] {
        std::vector<Compiled> out;
        for (auto tag : kTagQuestions)
            out.push_back({Regex::constant("(?<=\\w)\\s+" + Regex::escaped(tag) + "(?=\\s*$|[.]*$|[?]*$)",
                                           kRegexCaseInsensitive),
                           text::fromUtf8(", ") + text::fromUtf8(tag)});
        return out;
    }();
    for (const auto& rule : rules) {
        text = rule.regex.replacingAll(text, [&](const RegexMatch& m) {
            if (sw::isOneOf(sw::previousWord(text, m.start), kTagNotAfter) || sw::hasLineBreak(text, m.start, m.end))
                return m.group(text, 0);
            return rule.replacement;
        });
    }
    return text;
}

// "We meet at noon right" -> "We meet at noon, right"; "That is right", "you're right", "Then
// turn right" and "do it right" stay.
icu::UnicodeString commaBeforeFinalRight(const icu::UnicodeString& text) {
    std::vector<icu::UnicodeString> words;
    for (int32_t i = 0; i < text.length();) {
        while (i < text.length() && text.charAt(i) == u' ') ++i;
        const int32_t start = i;
        while (i < text.length() && text.charAt(i) != u' ') ++i;
        if (i > start) words.emplace_back(text, start, i - start);
    }
    if (words.size() < 2) return text;
    const icu::UnicodeString last = words.back();
    if (text::lowercased(last) != u"right") return text;
    const icu::UnicodeString before = text::lowercased(words[words.size() - 2]);
    if (sw::isOneOf(before, kFormsOfBe) || sw::isOneOf(before, kRightNotAfter)) return text;
    for (auto ending : {u"'s", u"'re", u"'m"})
        if (before.endsWith(icu::UnicodeString(ending))) return text;
    static const Regex finalRight = Regex::constant("\\s*\\bright\\s*$", kRegexCaseInsensitive);
    return finalRight.replacingAll(text, u", " + last);
}

}  // namespace

Sentence insertSentenceCommas(const Sentence& sentence) {
    const icu::UnicodeString original = text::fromUtf8(sentence.text);
    icu::UnicodeString text = original;
    for (auto conjunction : kConjunctions) text = commaBeforeConjunction(text, conjunction);
    text = commasAroundAppositive(text);
    text = serialComma(text);
    text = commaAfterLeadingAnswer(text);
    text = commaBeforeTagQuestion(text);
    text = commaBeforeFinalRight(text);
    Sentence out = sentence;
    out.text = text::toUtf8(nonEmptyStageOutput(original, text));
    return out;
}

}  // namespace vantrel
