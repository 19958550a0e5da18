#include "polish/PatternRule.h"
#include "polish/PatternWords.h"
#include "polish/PolishUtilities.h"
#include "polish/SentenceBoundaryTables.h"
#include "polish/Stage1Normalization.h"
#include "polish/StageWords.h"
#include "text/Clauses.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vantrel {
namespace {

using namespace sentence_tables;
namespace sw = stage_words;

// "and then" -> "And then": only the first word of a connector opens the new sentence.
std::string sentenceCased(std::string_view connector) {
    std::string out(connector);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Step 1: a word of six or more characters, a lower-case sequence connector, then a name and one
// more word: "I finished the report and then Sarah reviewed it".
icu::UnicodeString splitBeforeSequenceConnectors(icu::UnicodeString text) {
    struct Compiled {
        Regex regex;
        icu::UnicodeString replacement;
    };
    static const std::vector<Compiled> rules = [] {
        std::vector<Compiled> out;
        for (auto connector : kSequenceConnectors)
            out.push_back({Regex::constant("(\\b\\w{6,7}|\\b\\w{8,15}|\\b\\w{16,})\\s+" + Regex::escaped(connector) +
                                           "\\s+(?=[A-Z][a-z]+\\s+\\w+)"),
                           text::fromUtf8(". " + sentenceCased(connector) + " ")});
        return out;
    }();
    // A connector is never brought into the text by splitting at another: one folded copy serves.
    const icu::UnicodeString fold = folded(text);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!mayContain(fold, kSequenceConnectors[i])) continue;
        const auto& rule = rules[i];
        text = rule.regex.replacingAll(text, [&](const RegexMatch& m) {
            if (sw::hasLineBreak(text, m.start, m.end)) return m.group(text, 0);
            return m.group(text, 1) + rule.replacement;
        });
    }
    return text;
}

// Step 2: "I like it however it is expensive" -> "I like it. However it is expensive", where the
// connector opens a clause (a comma, a subject or a name follows).
icu::UnicodeString splitBeforeContrastAndConsequence(icu::UnicodeString text) {
    struct Compiled {
        Regex regex;
        std::string_view connector;
        icu::UnicodeString replacement;
    };
    static const std::vector<Compiled> rules = [] {
        std::vector<Compiled> out;
        const std::string opensClause =
            "(?=\\s*,|\\s+" + wordAlternation(kClauseOpeners) + "\\b|\\s+(?-i:[A-Z]))";
        std::vector<std::string_view> connectors(kContrastConnectors.begin(), kContrastConnectors.end());
        connectors.insert(connectors.end(), kConsequenceConnectors.begin(), kConsequenceConnectors.end());
        {
            for (auto connector : connectors) {
                std::string pattern = "(?<=\\w)\\s+" + Regex::escaped(connector) + "\\b" + opensClause;
                if (connector == "however")
                    pattern += "(?!\\s+\\w+\\s+" + wordAlternation(kHoweverMannerVerbs) + "\\b)";
                out.push_back({Regex::constant(pattern, kRegexCaseInsensitive), connector,
                               text::fromUtf8(". " + sentenceCased(connector))});
            }
        }
        return out;
    }();
    const icu::UnicodeString fold = folded(text);
    for (const auto& rule : rules) {
        if (!mayContain(fold, rule.connector)) continue;
        text = rule.regex.replacingAll(text, [&](const RegexMatch& m) {
            if (sw::hasLineBreak(text, m.start, m.end)) return m.group(text, 0);
            return rule.replacement;
        });
    }
    return text;
}

// Step 3: "we need three things first, the budget" -> "... things. First, the budget".
icu::UnicodeString splitBeforeOrdinals(icu::UnicodeString text) {
    struct Compiled {
        Regex regex;
        icu::UnicodeString replacement;
    };
    static const std::vector<Compiled> rules = [] {
        std::vector<Compiled> out;
        for (auto word : kOrdinalOpeners)
            out.push_back({Regex::constant("(?<=\\w)\\s+" + Regex::escaped(word) + "\\s*,", kRegexCaseInsensitive),
                           text::fromUtf8(". " + sentenceCased(word) + ",")});
        return out;
    }();
    const icu::UnicodeString fold = folded(text);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!mayContain(fold, kOrdinalOpeners[i])) continue;
        const auto& rule = rules[i];
        text = rule.regex.replacingAll(text, [&](const RegexMatch& m) {
            if (sw::isOneOf(sw::previousWord(text, m.start), kOrdinalNotAfter) || sw::hasLineBreak(text, m.start, m.end))
                return m.group(text, 0);
            return rule.replacement;
        });
    }
    return text;
}

// Step 4: "we covered the budget anyway let us move on" -> "we covered the budget. let us move on".
icu::UnicodeString splitAtTopicShifts(icu::UnicodeString text) {
    static const std::vector<Regex> rules = [] {
        std::vector<Regex> out;
        const std::string opensClause =
            "(?=\\s*,|\\s+" + wordAlternation(kClauseOpeners) + "\\b|\\s+(?-i:[A-Z]))";
        for (auto phrase : kTopicShifts)
            out.push_back(Regex::constant("(?<=\\w)\\s+" + Regex::escaped(phrase) + "\\b" + opensClause + "(\\s*,)?",
                                          kRegexCaseInsensitive));
        return out;
    }();
    const icu::UnicodeString fold = folded(text);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!mayContain(fold, kTopicShifts[i])) continue;
        const Regex& rule = rules[i];
        text = rule.replacingAll(text, [&](const RegexMatch& m) {
            if (sw::isOneOf(sw::previousWord(text, m.start), kTopicShiftNotAfter) || sw::hasLineBreak(text, m.start, m.end))
                return m.group(text, 0);
            return text::fromUtf8(".");
        });
    }
    return text;
}

bool isSentenceEndMark(UChar32 c) { return c == u'.' || c == u'!' || c == u'?' || c == 0x2026; }

// `clause` closed as a sentence before a new one starts after it: a full stop in place of the pause
// a clause may end with (", and we" becomes ". And we", never ",. And we"); nothing when it ends a
// sentence already.
std::optional<icu::UnicodeString> closedAsSentence(icu::UnicodeString clause) {
    std::int32_t end = clause.length();
    while (end > 0 && text::isHorizontalWhitespace(clause.char32At(end - 1))) end = clause.moveIndex32(end, -1);
    if (end == 0) return std::nullopt;
    const std::int32_t lastAt = clause.moveIndex32(end, -1);
    const UChar32 last = clause.char32At(lastAt);
    if (isSentenceEndMark(last)) return std::nullopt;
    if (last == u',' || last == u';' || last == u':' || u_charType(last) == U_DASH_PUNCTUATION) {
        end = lastAt;
        while (end > 0 && text::isHorizontalWhitespace(clause.char32At(end - 1))) end = clause.moveIndex32(end, -1);
        if (end == 0) return std::nullopt;
    }
    clause.truncate(end);
    return clause.append(u'.');
}

// The words of a text as written (with their marks), and as the clause reader reads them: lower
// case, without marks, with whether a clause mark stands before each.
struct SpokenWords {
    std::vector<icu::UnicodeString> words;
    std::vector<text::DictatedWord> read;
};

SpokenWords spokenWords(const icu::UnicodeString& text) {
    SpokenWords out;
    std::vector<icu::UnicodeString>& words = out.words;
    for (int32_t i = 0; i < text.length();) {
        while (i < text.length() && text::isHorizontalWhitespace(text.char32At(i))) i = text.moveIndex32(i, 1);
        const int32_t start = i;
        while (i < text.length() && !text::isHorizontalWhitespace(text.char32At(i))) i = text.moveIndex32(i, 1);
        if (i == start) continue;
        words.emplace_back(text, start, i - start);
        int32_t from = start, to = i;
        while (from < to && !u_isalnum(text.char32At(from))) from = text.moveIndex32(from, 1);
        while (to > from && !u_isalnum(text.char32At(text.moveIndex32(to, -1)))) to = text.moveIndex32(to, -1);
        // A word that ends on a comma, semicolon, colon or dash marks the clause after it.
        bool markBefore = false;
        if (words.size() >= 2) {
            const icu::UnicodeString& previous = words[words.size() - 2];
            const UChar32 last = previous.char32At(previous.length() - 1);
            markBefore = last == u',' || last == u';' || last == u':' || u_charType(last) == U_DASH_PUNCTUATION;
        }
        out.read.push_back({text::toUtf8(text::lowercased(icu::UnicodeString(text, from, to - from))), markBefore});
    }
    return out;
}

// The words joined by single spaces, with a sentence end before word `split`.
icu::UnicodeString joinedWithSentenceEnd(const std::vector<icu::UnicodeString>& words, std::size_t split) {
    icu::UnicodeString out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k == split)
            if (auto closed = closedAsSentence(out)) out = std::move(*closed);
        if (k > 0) out.append(u' ');
        out.append(words[k]);
    }
    return out;
}

// Step 5: a question said in question order ends where a clause of its own begins after it ("can
// you look at the request i opened this morning. it changes the login page"), in each sentence;
// where the reader cannot tell, the sentence is left whole, and the question mark goes at its end.
icu::UnicodeString splitQuestionFromStatement(const icu::UnicodeString& text, const text::EnglishSources& english) {
    icu::UnicodeString out;
    int32_t begin = 0;
    while (begin < text.length()) {
        // The sentence from `begin`: up to a sentence mark that white space follows, or a line break.
        int32_t end = begin;
        while (end < text.length()) {
            const UChar32 c = text.char32At(end);
            end = text.moveIndex32(end, 1);
            if (c == u'\n' || (isSentenceEndMark(c) && (end == text.length() || u_isWhitespace(text.char32At(end)))))
                break;
        }
        const icu::UnicodeString sentence(text, begin, end - begin);
        begin = end;
        // The white space the sentence opens and ends with (a line break) stays as it was.
        int32_t lead = 0;
        while (lead < sentence.length() && u_isWhitespace(sentence.char32At(lead))) lead = sentence.moveIndex32(lead, 1);
        int32_t trail = sentence.length();
        while (trail > lead && u_isWhitespace(sentence.char32At(sentence.moveIndex32(trail, -1))))
            trail = sentence.moveIndex32(trail, -1);
        const SpokenWords spoken = spokenWords(icu::UnicodeString(sentence, lead, trail - lead));
        const auto split = text::questionEnd(spoken.read, english);
        if (!split) {
            out.append(sentence);
            continue;
        }
        out.append(icu::UnicodeString(sentence, 0, lead));
        out.append(joinedWithSentenceEnd(spoken.words, *split));
        out.append(icu::UnicodeString(sentence, trail));
    }
    return out;
}

// Step 6: at least nine words, then "and" and a new subject: the last such "and" starts a sentence.
// The match can only begin at the first word (more words before an "and" never hurt), so a single
// anchored attempt finds what a search would, without retrying at every later position.
icu::UnicodeString splitLongAndRun(const icu::UnicodeString& text, const text::EnglishSources& english) {
    static const Regex firstWord = Regex::constant("\\S");
    static const Regex andRun = Regex::constant(
        "(\\S+(?:\\s+\\S+){8,})\\s+and\\s+(I|we|they|the|our|my|their|he|she|it|Sarah|John|Mike|David|Lisa|Emily|"
        "Chris|Zovi|James|Maria|Robert|Jennifer)\\s");
    if (text.indexOf(u"and") < 0) return text;
    const auto first = firstWord.firstMatch(text);
    if (!first) return text;
    const auto m = andRun.matchAt(text, first->start);
    if (!m || sw::hasLineBreak(text, m->groups[1].second, m->groups[2].first)) return text;
    // "it" and a thing open a clause only with a verb of their own: "and the settings screen" ends a
    // list ("the login page and the settings screen"), never a sentence.
    const icu::UnicodeString subject = m->group(text, 2);
    if (subject == u"it" || subject == u"the" || subject == u"our" || subject == u"my" || subject == u"their") {
        const SpokenWords after = spokenWords(icu::UnicodeString(text, m->groups[2].first));
        std::vector<std::string> clause;
        for (const text::DictatedWord& w : after.read) {
            if (clause.size() == 6 || (!clause.empty() && w.markBefore)) break;
            clause.push_back(w.word);
        }
        if (!text::makesClause(clause, english)) return text;
    }
    const auto closed = closedAsSentence(m->group(text, 1));
    if (!closed) return text;
    return icu::UnicodeString(text, 0, m->start) + *closed + u" And " + m->group(text, 2) + u" " +
           icu::UnicodeString(text, m->end);
}

// Whether a sentence end before word `at` would cut words off from what they lead into: a
// correction cue left in the text ("... before the summer i mean | paint it properly"), or a clause
// a subordinator opened that has no verb yet ("because last year | we ran out by two").
bool leadsIntoWordAt(const std::vector<std::string>& plain, std::size_t at, const text::EnglishSources& english) {
    static constexpr std::string_view kCueEnds[][2] = {{"i", "mean"}, {"i", "meant"}, {"or", "rather"},
                                                       {"no", "wait"},  {"wait", "no"}, {"", "actually"}};
    for (const auto& cue : kCueEnds) {
        if (at < 1 || plain[at - 1] != cue[1]) continue;
        if (cue[0].empty()) return true;
        // "you know what i mean | we should talk": the words are a clause's thing, not a cue.
        if (at >= 2 && plain[at - 2] == cue[0] && !(at >= 3 && plain[at - 3] == "what")) return true;
    }
    // "and then | stick it on the easel": the joiner leads into the clause after it, so any cut
    // there belongs before the joiner.
    static constexpr std::string_view kJoiners[] = {"and", "but", "or", "so", "then", "nor", "yet"};
    if (at >= 1 && std::find(std::begin(kJoiners), std::end(kJoiners), plain[at - 1]) != std::end(kJoiners))
        return true;
    // Not "since", "until": "since the update | the email never arrives" is a time, not a clause.
    static constexpr std::string_view kSubordinators[] = {"because", "although", "though", "unless", "whereas", "if"};
    for (std::size_t k = at; k-- > 0 && at - k <= 4;) {
        const std::string& w = plain[k];
        if (text::isAuxiliary(w) || text::holdsVerb(w) || text::isVerb(w, english)) return false;
        if (std::find(std::begin(kSubordinators), std::end(kSubordinators), w) != std::end(kSubordinators))
            return true;
    }
    return false;
}

// Step 7: more than 25 words and no sentence mark at all: a cut at the likeliest sentence end
// near the middle, where the clause reader finds a clause on both sides. None found, no cut: a
// cut inside a phrase ("at the hotel. A little after 9") is worse than none.
icu::UnicodeString splitLongUnpunctuated(const icu::UnicodeString& text, const text::EnglishSources& english) {
    if (text.indexOf(u'.') >= 0 || text.indexOf(u'?') >= 0 || text.indexOf(u'!') >= 0) return text;
    const SpokenWords spoken = spokenWords(text);
    const std::vector<icu::UnicodeString>& words = spoken.words;
    const std::vector<text::DictatedWord>& read = spoken.read;
    const std::size_t n = words.size();
    if (n <= 25) return text;
    std::vector<std::string> plain;
    for (const text::DictatedWord& w : read) plain.push_back(w.word);
    std::optional<std::size_t> split;
    double best = 0;
    for (const text::ClauseStart& start : text::clauseStarts(read, english)) {
        if (start.word < n / 4 || start.word > n - n / 4 || start.kind == text::ClauseStart::Kind::first ||
            start.kind == text::ClauseStart::Kind::verbPhrase || leadsIntoWordAt(plain, start.word, english))
            continue;
        const double odds = text::sentenceEndOdds(english, plain, start.word).value_or(-1e9);
        if (!split || odds > best) {
            split = start.word;
            best = odds;
        }
    }
    if (!split) return text;
    return joinedWithSentenceEnd(words, *split);
}

}  // namespace

std::string insertSentenceBoundaries(std::string_view input, const text::EnglishSources& english) {
    const icu::UnicodeString original = text::fromUtf8(input);
    icu::UnicodeString text = splitBeforeSequenceConnectors(original);
    text = splitBeforeContrastAndConsequence(text);
    text = splitBeforeOrdinals(text);
    text = splitAtTopicShifts(text);
    text = splitQuestionFromStatement(text, english);
    text = splitLongAndRun(text, english);
    text = splitLongUnpunctuated(text, english);
    return text::toUtf8(nonEmptyStageOutput(original, text));
}

}  // namespace vantrel
