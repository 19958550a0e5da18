#include "polish/SentenceFinishing.h"

#include "polish/CalendarWords.h"
#include "polish/Capitalization.h"
#include "polish/PolishUtilities.h"
#include "polish/SpokenNumbers.h"
#include "polish/WordContext.h"
#include "text/Greeting.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using Words = std::span<const std::string_view>;

constexpr std::array<std::string_view, 9> kCasualOpeners{
    "how are you", "how are you doing", "how is it going", "how have you been", "what is up",
    "what's up",   "whats up",          "how is everyone", "how are things",
};

constexpr std::array<std::string_view, 9> kInterrogatives{
    "what", "when", "where", "why", "how", "who", "which", "whose", "whom",
};

constexpr std::array<std::string_view, 17> kQuestionAuxiliaries{
    "is",    "are",    "was",  "were",  "do",   "does", "did", "can", "could",
    "would", "should", "will", "shall", "have", "has",  "had", "am",
};

// The negative forms of the auxiliaries, which open questions just as well ("isn't it ready").
constexpr std::array<std::string_view, 16> kNegativeAuxiliaries{
    "isn't",    "aren't",   "wasn't",    "weren't", "don't",   "doesn't", "didn't", "can't",
    "couldn't", "wouldn't", "shouldn't", "won't",   "haven't", "hasn't",  "hadn't", "mustn't",
};

// After a question word, these put the sentence in question order ("what is", "where did").
constexpr std::array<std::string_view, 20> kModalsAndAuxiliaries{
    "is",     "are",  "was",   "were", "do",  "does", "did", "can", "could", "would",
    "should", "will", "shall", "have", "has", "had",  "am",  "may", "might", "must",
};

// Who or what an auxiliary asks about; "the" and "a" only after auxiliaries that do not also open
// imperatives and elided statements ("Do the dishes", "Have a nice day", "Had a great time").
constexpr std::array<std::string_view, 26> kSubjects{
    "i",    "you",   "he",    "she",    "it",      "we",      "they",     "there",    "this",
    "that", "these", "those", "anyone", "anybody", "someone", "somebody", "everyone", "everybody",
    "any",  "all",   "my",    "your",   "his",     "her",     "our",      "their",
};
constexpr std::array<std::string_view, 3> kArticles{"the", "a", "an"};
constexpr std::array<std::string_view, 4> kImperativeAuxiliaries{"do", "have", "had", "don't"};
constexpr std::array<std::string_view, 7> kPersonalSubjects{"i", "you", "he", "she", "we", "they", "there"};

constexpr std::array<std::string_view, 22> kEmbeddedQuestionVerbs{
    "know",     "wonder", "tell",    "ask",       "see",     "find out", "figure out", "understand",
    "remember", "forget", "decide",  "determine", "explain", "show",     "guess",      "realize",
    "discover", "learn",  "imagine", "check",     "confirm", "verify",
};
constexpr std::array<std::string_view, 6> kEmbeddedQuestionWords{" what", " when", " where", " why", " how", " who"};

constexpr std::array<std::string_view, 8> kTagQuestions{
    "isn't it", "don't you think", "don't you", "doesn't it", "can't you", "won't you", "do you", "can you",
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// `l` starts with `phrase` as whole words.
bool startsWithWords(std::string_view l, std::string_view phrase) {
    if (!l.starts_with(phrase)) return false;
    return l.size() == phrase.size() || !isLetter(l[phrase.size()]);
}

// `l` ends with `phrase` as whole words.
bool endsWithWords(std::string_view l, std::string_view phrase) {
    if (!l.ends_with(phrase)) return false;
    const std::size_t before = l.size() - phrase.size();
    return before == 0 || !isLetter(l[before - 1]);
}

// The words of a lower-cased sentence: split at blanks, each stripped of surrounding punctuation.
std::vector<std::string> wordsOf(std::string_view l) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < l.size()) {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
        if (j > i) {
            std::string w(l.substr(i, j - i));
            while (!w.empty() && (w.back() == ',' || w.back() == ';' || w.back() == ':')) w.pop_back();
            words.push_back(std::move(w));
        }
        i = j;
    }
    return words;
}

bool isInterrogativeContraction(std::string_view w) {
    for (std::string_view q : kInterrogatives)
        if (w.size() > q.size() && w.starts_with(q) &&
            (w[q.size()] == '\'' || w.substr(q.size()).starts_with("\u2019")))
            return true;
    return false;
}

// A word the original sentence wrote with a capital, or a protected name: a subject in its own
// right ("Did John call").
bool isNamedSubject(const std::string& original, std::size_t wordIndex) {
    std::vector<std::string> words = wordsOf(original);
    if (wordIndex >= words.size() || words[wordIndex].empty()) return false;
    const std::string& w = words[wordIndex];
    return (w[0] >= 'A' && w[0] <= 'Z') || containsPlaceholder(w);
}

// A number, a day or a month after an auxiliary is what it asks about ("Is 3:30 ok", "are twenty
// people enough", "is may fifth free", "will monday work"); the question test runs before names
// are capitalised, so their capital cannot tell.
bool isNumberOrDateSubject(const std::vector<std::string>& w, std::size_t k) {
    const std::string& word = w[k];
    if (word.empty()) return false;
    if ((word[0] >= '0' && word[0] <= '9') || word[0] == '$' || isSpokenNumberWord(word)) return true;
    if (calendar::isDayName(word)) return true;
    auto at = [&](std::size_t j) { return j < w.size() ? std::string_view(w[j]) : std::string_view(); };
    return calendar::isMonthName(word) && calendar::namesMonth(word, {at(k - 2), at(k - 1), at(k + 1), at(k + 2)});
}

bool opensWhQuestion(const std::vector<std::string>& w) {
    const std::string& first = w[0];
    if (isInterrogativeContraction(first)) return true;
    if (!isOneOf(first, kInterrogatives)) return false;
    if (w.size() == 1) return true;  // "why"
    const std::string& second = w[1];
    if (isOneOf(second, kModalsAndAuxiliaries) || isOneOf(second, kNegativeAuxiliaries)) return true;
    if (first == "why" && second == "not") return true;
    if (first == "how" &&
        (second == "much" || second == "many" || second == "long" || second == "far" || second == "often" ||
         second == "old" || second == "come" || second == "about" || second == "soon"))
        return true;
    if (first == "what" && (second == "about" || second == "if")) return true;
    // "who wants coffee" asks; "who I am" does not.
    if (first == "who" && !isOneOf(second, kSubjects)) return true;
    // "what time is it", "which option is better", "whose car is this".
    if ((first == "what" || first == "which" || first == "whose") && w.size() >= 3 &&
        isOneOf(w[2], kModalsAndAuxiliaries))
        return true;
    // "where you going", "what we doing": the auxiliary is dropped in speech.
    if (isOneOf(second, kPersonalSubjects) && second != "there" && w.size() >= 3 && w[2].size() > 4 &&
        w[2].ends_with("ing"))
        return true;
    // "what kind of car do you drive", "which one of them did she pick": a question phrase, then
    // an auxiliary before its subject. "What kind of car I drive" keeps its statement order.
    // "What the team did there was wrong" is a statement: an article opens a noun phrase subject.
    if ((first == "what" || first == "which" || first == "whose") && !isOneOf(second, kArticles)) {
        for (std::size_t k = 2; k + 1 < w.size() && k <= 5; ++k) {
            if (isOneOf(w[k - 1], kSubjects)) break;
            if (isOneOf(w[k], kModalsAndAuxiliaries) && isOneOf(w[k + 1], kSubjects)) return true;
        }
    }
    return false;
}

bool opensAuxiliaryQuestion(const std::vector<std::string>& w, const std::string& original) {
    const std::string& first = w[0];
    if (!isOneOf(first, kQuestionAuxiliaries) && !isOneOf(first, kNegativeAuxiliaries)) return false;
    if (w.size() < 2) return false;
    const std::string& second = w[1];
    // "Do it now", "Have it ready by Monday", "Do your homework": after an auxiliary that also
    // opens commands, only a pronoun that cannot be an object makes a question.
    if (isOneOf(first, kImperativeAuxiliaries)) return isOneOf(second, kPersonalSubjects);
    if (isOneOf(second, kSubjects)) return true;
    if (isOneOf(second, kArticles)) return true;
    return isNamedSubject(original, 1) || isNumberOrDateSubject(w, 1);
}

// "know what", "find out where", ...: every verb with every question word, built once.
const std::vector<std::string>& embeddedQuestionPhrases() {
    static const std::vector<std::string> phrases = [] {
        std::vector<std::string> out;
        for (std::string_view verb : kEmbeddedQuestionVerbs)
            for (std::string_view q : kEmbeddedQuestionWords) out.push_back(std::string(verb) + std::string(q));
        return out;
    }();
    return phrases;
}

bool hasEmbeddedQuestion(std::string_view l) {
    for (const std::string& phrase : embeddedQuestionPhrases())
        for (std::size_t at = l.find(phrase); at != std::string_view::npos; at = l.find(phrase, at + 1))
            if ((at == 0 || !isLetter(l[at - 1])) &&
                (at + phrase.size() == l.size() || !isLetter(l[at + phrase.size()])))
                return true;
    return false;
}

bool endsWithTag(std::string_view l) {
    for (std::string_view tag : kTagQuestions)
        if (endsWithWords(l, tag)) return true;
    // A final "right" asks only as a tag after a comma ("You finished it, right"): "Turn right" and
    // "He is right" are statements.
    std::string_view rest = l;
    if (!rest.ends_with("right")) return false;
    rest.remove_suffix(5);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return rest.ends_with(",") && rest.size() > 1;
}

}  // namespace

Sentence detectQuestion(const Sentence& sentence) {
    Sentence out = sentence;
    const std::string t = text::toUtf8(text::trimmedHorizontalWhitespace(text::fromUtf8(sentence.text)));
    out.text = t;
    if (t.ends_with("?")) {
        out.text.pop_back();
        out.delimiter = "?";
        out.isQuestion = true;
        return out;
    }
    // A greeting and the name of the one spoken to come before the question proper: "Hey jo, are you
    // free" asks as "are you free" does.
    const std::string lower = text::toUtf8(text::lowercased(text::fromUtf8(t)));
    const std::vector<std::string> all = wordsOf(lower);
    const std::vector<std::string_view> first(all.begin(), all.begin() + std::min<std::size_t>(all.size(), 4));
    const std::size_t lead = text::greetingLead(first);
    std::size_t at = 0;
    for (std::size_t k = lead; k > 0 && at != std::string::npos; --k) {
        at = t.find_first_of(" \t", at);
        if (at != std::string::npos) at = t.find_first_not_of(" \t", at);
    }
    const std::string asked = at == std::string::npos ? std::string() : t.substr(at);
    const std::string l = lead == 0 ? lower : text::toUtf8(text::lowercased(text::fromUtf8(asked)));
    for (std::string_view opener : kCasualOpeners)
        if (startsWithWords(l, opener)) return out;

    const std::vector<std::string> words = lead == 0 ? all : wordsOf(l);
    bool question = false;
    // An embedded question ("I don't know what happened") keeps a sentence a statement, but not one
    // that asks in question order itself ("Do you know what time it is").
    if (!words.empty())
        question = opensAuxiliaryQuestion(words, asked) || (!hasEmbeddedQuestion(l) && opensWhQuestion(words));
    if (endsWithTag(l)) question = true;
    if (question) {
        out.delimiter = "?";
        out.isQuestion = true;
    }
    return out;
}

namespace {

// Names of days and months written in lower case ("friday", "mondays", "june's"); a word already
// written otherwise is left as it is. "may", "march" and "august" are ordinary words as often as
// names and are left to the words around them.
constexpr std::string_view kCalendarNamePattern =
    R"(\b(?:monday|tuesday|wednesday|thursday|friday|saturday|sunday|january|february|april|june|july|august|september|october|november|december|may|march)(?:s|'s)?\b)";

icu::UnicodeString capitalizingCalendarNames(const icu::UnicodeString& text) {
    static const Regex names = Regex::constant(kCalendarNamePattern);
    return names.replacingAll(text, [&](const RegexMatch& m) {
        const icu::UnicodeString word = m.group(text, 0);
        const bool ordinaryWordToo = word == u"may" || word == u"march" || word == u"august";
        if (ordinaryWordToo) {
            const std::string beforePrevious = WordContext::secondPreviousWord(text, m.start);
            const std::string previous = WordContext::previousWord(text, m.start);
            const std::string next = WordContext::nextWord(text, m.end);
            const std::string afterNext = WordContext::secondNextWord(text, m.end);
            const bool month = calendar::namesMonth(text::toUtf8(word), {beforePrevious, previous, next, afterNext});
            if (!month) return word;
        } else if (word.startsWith(u"may") || word.startsWith(u"march")) {
            return word;  // "mays", "march's": never the month
        }
        return text::uppercasedFirstCharacter(word);
    });
}

}  // namespace

Sentence capitalizeSentence(const Sentence& sentence) {
    static const Regex pronoun = Regex::constant(R"(\bi\b)");
    static const Regex contracted = Regex::constant(R"(\bi')");
    Sentence out = sentence;
    icu::UnicodeString t = capitalizingFirstLetter(text::fromUtf8(sentence.text));
    t = capitalizingCalendarNames(t);
    if (t.indexOf(u'i') >= 0) {
        t = pronoun.replacingAll(t, icu::UnicodeString(u"I"));
        t = contracted.replacingAll(t, icu::UnicodeString(u"I'"));
    }
    out.text = text::toUtf8(t);
    return out;
}

}  // namespace vantrel
