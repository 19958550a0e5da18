#include "polish/PatternRule.h"
#include "polish/PatternWords.h"
#include "polish/PolishUtilities.h"
#include "polish/Stage1Normalization.h"
#include "polish/WordContext.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace vantrel {
namespace {

// A spoken punctuation word and its mark. A word is dictated punctuation unless the words around
// it make it part of the sentence: after a determiner ("a period", "the comma", "in the next
// paragraph") or a preposition that needs its object ("during", "of", "per"), after one of
// `alsoNotAfter` ("trial period", "the summer period", "Oxford comma"), or before one of
// `notBefore` ("period of time", "dash to the car"), before one of `subjectOf` that does not open a
// question ("the lunch period is short", not "done period is it ready"), or inside a hyphenated
// word. A particle that ends its clause is no such word: "sign in period", "where are you from
// question mark". A demonstrative or question word before a question or exclamation mark is its
// sentence's last word ("what is that question mark"). "stop" alone is almost always the verb
// ("please stop the car"); dictated, it is "full stop".
struct SpokenPunctuationRow {
    std::string_view word;
    std::string_view mark;
    std::span<const std::string_view> alsoNotAfter;
    std::span<const std::string_view> notBefore;
    std::span<const std::string_view> subjectOf = {};
    bool asksOrExclaims = false;
    // Not punctuation after a word that describes the thing, or an ordinal ("a dark period").
    bool namedWhenDescribed = false;
    // Not punctuation after a determiner and one of these.
    std::span<const std::string_view> notAfterDeterminerAnd = {};
    // Not punctuation after a determiner, a word and one of these.
    std::span<const std::string_view> notAfterDeterminerWordAnd = {};
    // Not punctuation before one of these, unless a clause ends before it and another begins
    // after its phrase.
    std::span<const std::string_view> notBeforeWithinClause = {};
};

constexpr std::string_view kPeriodNouns[] = {
    "trial", "grace",  "waiting", "cooling", "notice",  "billing", "reporting", "time",    "test",
    "probation", "probationary", "transition", "rest", "study", "holding", "initial",
    "final", "first", "second", "third", "last", "next", "previous", "current", "given", "free", "menstrual",
    "same", "summer", "winter", "spring", "autumn", "holiday", "holidays", "christmas", "easter", "festive",
    "vacation", "fiscal", "warranty", "enrollment", "enrolment", "interim", "introductory", "promotional",
    "honeymoon", "incubation", "blackout", "lockup",
};
// Words that end many a sentence ("I am busy period", "let's get lunch period") and name a period
// only after a determiner ("the busy period", "the lunch period").
constexpr std::string_view kPeriodModifiersAfterDeterminer[] = {
    "short", "long", "busy", "quiet", "peak", "slow", "brief", "extended", "critical", "difficult", "whole",
    "entire", "hard", "tough", "good", "lunch", "school", "class", "exam", "exams", "review", "contract",
    "sales", "recovery", "accounting", "trading", "adjustment", "favourite", "favorite", "historical",
};
// A verb and its particle before "period" make a compound noun after a determiner: "a warm up
// period", "the cool down period", "a cooling off period", "a break in period". A thing and a
// particle end a clause instead: "take your shoes off period", "we took the day off period".
constexpr std::string_view kCompoundParticles[] = {"up", "down", "off", "in", "out", "over", "on", "back"};
constexpr std::string_view kCompoundVerbs[] = {
    "warm", "warming", "cool",  "cooling", "break", "breaking", "lead",  "run",  "running", "wind",
    "winding", "build", "start", "lock",   "phase", "ramp",     "burn",  "settle", "settling", "sign",
    "check", "log",    "shut",  "roll",    "try",   "wait",     "cut",   "cutting", "time",   "lay",
};
// What describes a period after a determiner, so that "period" names it: "it was a dark period",
// "the off period", "a very productive period". Common describing words, and the endings that
// make one ("stressful", "turbulent" aside, "historical", "remarkable").
constexpr std::string_view kDescribingWords[] = {
    "dark", "bright", "light", "quiet", "calm", "hard", "tough", "long", "short", "busy", "slow", "rough",
    "sad", "happy", "great", "good", "bad", "odd", "weird", "strange", "golden", "early", "late", "key",
    "peak", "off", "rainy", "dry", "wet", "cold", "hot", "warm", "cool", "lean", "slack", "low", "high",
    "new", "old", "young", "modern", "recent", "current", "grim", "bleak", "brief", "quick", "fast",
    "crazy", "wild", "rocky", "stormy", "lonely", "difficult", "different", "important", "pleasant",
    "turbulent", "brilliant", "ancient", "formal", "crucial", "vital", "normal", "natural", "special",
    "active", "passive", "massive", "intense", "messy", "healthy", "heavy", "happier", "darker",
    "harder", "better", "worse", "worst", "best", "golden", "awkward", "transitional", "seasonal",
    "cretaceous", "jurassic", "triassic", "victorian", "baroque", "romantic", "classical", "colonial",
};
constexpr std::string_view kDescribingEndings[] = {"ous", "ful", "less", "ical", "able", "ible", "ish", "ive"};
constexpr std::string_view kIntensifiers[] = {"very", "really", "quite", "rather", "pretty", "particularly",
                                              "extremely", "incredibly", "fairly", "somewhat", "so", "too"};
// Ordinals name a period of the school day ("after fourth period"); "first" to "third" are in
// `kPeriodNouns`.
constexpr std::string_view kOrdinals[] = {"fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth",
                                          "eleventh", "twelfth"};
// "no" opening its clause or said as an answer is the answer word ("yes period no period", "I
// said no comma thanks"); elsewhere it is the determiner of the word after it ("there was no
// period").
constexpr std::string_view kSayingWords[] = {"said", "say", "says",     "saying", "answered", "replied",
                                             "just", "yes", "actually", "wait",   "oh",       "well"};
constexpr std::string_view kSpokenMarkWords[] = {"period", "comma", "stop", "mark", "point", "colon", "semicolon",
                                                 "dash"};
constexpr std::string_view kArticlesAndPossessives[] = {"a", "an", "the", "this", "that", "our", "my", "your",
                                                        "their", "his", "her", "its"};
// "period costume", "period pains": what "period" describes.
constexpr std::string_view kPeriodObjects[] = {"costume",   "costumes", "drama", "dramas", "piece", "pieces",
                                               "furniture", "dress",    "pain",  "pains",  "cramps"};
// A preposition after "period" goes on with the period's phrase ("a sense of period", "my favourite
// period in history", "a break in period for new shoes"), unless a finished clause comes before it
// and a new one after the preposition's phrase ("we finished the report period in the meantime we
// wait").
constexpr std::string_view kPeriodPrepositions[] = {"of",      "in",   "for",     "during",
                                                    "between", "with", "without", "within"};
constexpr std::string_view kMarkClauseSubjects[] = {"i", "we", "you", "he", "she", "they"};
// "a two week period": a number and a time unit in the singular describe the period; in the plural
// they end a clause ("we rested for two weeks period").
constexpr std::string_view kSingularTimeUnits[] = {"day",    "week",  "month",   "year", "hour",
                                                   "minute", "night", "quarter", "term", "semester"};
// What a verb's object opens with: "the renaissance period fascinates me".
constexpr std::string_view kMarkVerbObjects[] = {"me",   "us",  "him",   "her",      "them",     "you",
                                                 "it",   "the", "a",     "an",       "my",       "our",
                                                 "your", "his", "their", "everyone", "everybody"};
// Verbs a period of time is the subject of: a dictated period is followed by a new sentence, which
// rarely opens with one of them unless it asks ("is it ready").
constexpr std::string_view kPeriodVerbs[] = {
    "is",    "was",    "has",    "had",    "will",    "would",   "can",   "could", "should", "may",
    "might", "must",   "ends",   "ended",  "begins",  "began",   "starts", "started", "lasts", "lasted",
    "runs",  "ran",    "expires", "expired", "closes", "closed", "opens", "opened", "covers", "covered",
    "applies", "applied", "matters", "mattered", "follows", "followed", "remains", "remained", "counts",
    "varies", "depends", "requires", "includes", "continues", "continued", "finishes", "finished",
};
constexpr std::string_view kQuestionSubjects[] = {"i",    "you",  "he",    "she", "it",
                                                  "we",   "they", "there", "this", "that"};
constexpr std::string_view kCommaNouns[] = {"oxford", "serial", "inverted"};
constexpr std::string_view kColonNouns[] = {"sigmoid", "ascending", "descending", "transverse"};
constexpr std::string_view kColonObjects[] = {"of", "cancer", "cleanse", "surgery"};
constexpr std::string_view kDashNouns[] = {"to", "mad", "quick", "little", "em", "en"};
constexpr std::string_view kDashObjects[] = {"of", "to", "off", "out", "into", "across", "through", "away", "over",
                                             "back", "home", "around", "for", "in", "between", "cam", "board"};

constexpr std::string_view kParagraphBreak = "\n\n";

// Prepositions that also end a clause as particles ("sign in", "log on", "where are you from").
constexpr std::string_view kClauseFinalParticles[] = {"in", "on", "at", "from", "into", "about"};
// ...and one that ends a clause only where the dictation ends ("what I was thinking of period",
// not "the end of period three").
constexpr std::string_view kParticlesAtTheEnd[] = {"of"};
// A determiner ("there is no comma here") unless it opens its clause as an answer, or is one
// after a form of "be" ("the answer is no comma but thanks").
constexpr std::string_view kAnswerNo = "no";
constexpr std::string_view kMarkFormsOfBe[] = {"is", "was", "are", "were", "be"};
// "one" counts things ("one period left") unless it is the hour: "we met at one period".
constexpr std::string_view kNumberOne = "one";
constexpr std::string_view kClockPrepositions[] = {"at", "by", "until", "till", "after", "before", "around", "past"};
// "what is that", "so what", "which one": the words a question or an exclamation often ends on.
constexpr std::string_view kLastWordsOfAQuestion[] = {"this", "that", "these", "those", "what", "which", "one"};

// In this order; "em dash" before "dash".
constexpr std::array<SpokenPunctuationRow, 12> kSpokenPunctuationRows{{
    {"period", ".", kPeriodNouns, kPeriodObjects, kPeriodVerbs, false, true, kPeriodModifiersAfterDeterminer,
     kCompoundParticles, kPeriodPrepositions},
    {"full stop", ".", {}, {}},
    {"comma", ",", kCommaNouns, {}},
    {"question mark", "?", {}, {}, {}, true},
    {"exclamation point", "!", {}, {}, {}, true},
    {"exclamation mark", "!", {}, {}, {}, true},
    {"colon", ":", kColonNouns, kColonObjects},
    {"semicolon", ";", {}, {}},
    {"em dash", "\u2014", {}, {}},
    {"dash", "\u2014", kDashNouns, kDashObjects},
    {"new paragraph", kParagraphBreak, {}, {}},
    {"next paragraph", kParagraphBreak, {}, {}},
}};

struct CompiledRow {
    Regex regex;
    icu::UnicodeString mark;
    icu::UnicodeString foldedWord;
    bool endsSentence;
    bool namedWhenDescribed;
    std::span<const std::string_view> notAfterDeterminerWordAnd;
    std::span<const std::string_view> notBeforeWithinClause;
};

// The word `back` words before `at` (1: the one right before), lower-cased; empty past a mark or
// the start.
std::string wordBack(const icu::UnicodeString& text, int32_t at, int back) {
    icu::UnicodeString word;
    for (int k = 0; k < back; ++k) {
        while (at > 0 && text::isSpaceOrTab(text.charAt(at - 1))) --at;
        const int32_t end = at;
        while (at > 0 && (u_isalnum(text.char32At(text.moveIndex32(at, -1))) || text.charAt(at - 1) == u'\''))
            at = text.moveIndex32(at, -1);
        if (at == end) return {};
        word = icu::UnicodeString(text, at, end - at);
    }
    return text::toUtf8(text::lowercased(word));
}

// The checks the row's pattern leaves to code: each looks at a few words, and only where the
// word stands (look-behinds in the pattern would run at every position of a long text and could
// exhaust the matcher's work limit, leaving the whole text unconverted).
bool describes(std::string_view word) {
    if (isOneOf(word, kDescribingWords)) return true;
    for (std::string_view ending : kDescribingEndings)
        if (word.size() >= ending.size() + 4 && word.ends_with(ending)) return true;
    return false;
}

bool isOrdinal(std::string_view word) {
    if (isOneOf(word, kOrdinals)) return true;
    // "4th", "21st"
    return word.size() >= 3 && std::isdigit(static_cast<unsigned char>(word.front())) &&
           (word.ends_with("th") || word.ends_with("st") || word.ends_with("nd") || word.ends_with("rd"));
}

// The word `ahead` words after `at` (1: the one right after), lower-cased; empty past a mark or
// the end.
std::string wordAhead(const icu::UnicodeString& text, int32_t at, int ahead) {
    icu::UnicodeString word;
    for (int k = 0; k < ahead; ++k) {
        while (at < text.length() && text::isSpaceOrTab(text.charAt(at))) ++at;
        const int32_t start = at;
        while (at < text.length() && (u_isalnum(text.char32At(at)) || text.charAt(at) == u'\''))
            at = text.moveIndex32(at, 1);
        if (at == start) return {};
        word = icu::UnicodeString(text, start, at - start);
    }
    return text::toUtf8(text::lowercased(word));
}

// A person and what they did lie before `at`, after the sentence began: "we finished the report".
bool finishedClauseBefore(const icu::UnicodeString& text, int32_t at) {
    // A clause's subject stands within a dozen words of its end.
    for (int back = 2; back <= 12; ++back) {
        const std::string word = wordBack(text, at, back);
        if (word.empty()) return false;
        if (isOneOf(word, kMarkClauseSubjects)) return true;
    }
    return false;
}

// A person opens a clause within the few words after the preposition at `ahead`: "in the meantime
// we wait".
bool newClauseAfter(const icu::UnicodeString& text, int32_t at, int ahead) {
    for (int k = ahead + 1; k <= ahead + 4; ++k)
        if (isOneOf(wordAhead(text, at, k), kMarkClauseSubjects)) return true;
    return false;
}

// "fascinates me", "covers the costs": a verb whose subject is the word before it.
bool verbWithObjectAt(const icu::UnicodeString& text, int32_t at) {
    const std::string verb = wordAhead(text, at, 1);
    const bool inflected =
        verb.size() >= 5 &&
        ((verb.ends_with("s") && !verb.ends_with("ss") && !verb.ends_with("us") && verb != "thanks") ||
         verb.ends_with("ed"));
    return inflected && isOneOf(wordAhead(text, at, 2), kMarkVerbObjects);
}

bool isNumberWordOrDigits(std::string_view word) {
    static constexpr std::string_view kCounts[] = {"two",    "three", "four",  "five",   "six",    "seven",
                                                   "eight",  "nine",  "ten",   "eleven", "twelve", "twenty",
                                                   "thirty", "forty", "fifty", "sixty",  "ninety", "hundred"};
    return isOneOf(word, kCounts) || (!word.empty() && std::isdigit(static_cast<unsigned char>(word.front())));
}

bool onlyBlanksAfter(const icu::UnicodeString& text, int32_t at) {
    for (; at < text.length(); ++at)
        if (!text::isWhitespaceOrNewline(text.charAt(at))) return false;
    return true;
}

bool dictatedHere(const CompiledRow& row, const icu::UnicodeString& text, const RegexMatch& m) {
    const std::string before = wordBack(text, m.start, 1);
    // "of" ends a clause only where the dictation ends.
    if (isOneOf(before, kParticlesAtTheEnd) && !onlyBlanksAfter(text, m.end)) return false;
    // "no" after a mark is the answer, not the determiner: "Monday, wait, no comma Tuesday". The
    // mark may still be its spoken word, converted in this same pass.
    if (before == kAnswerNo) {
        const std::string opener = wordBack(text, m.start, 2);
        if (isOneOf(opener, kMarkFormsOfBe)) return wordBack(text, m.start, 3) != "there";
        return opener.empty() || isOneOf(opener, kSayingWords) || isOneOf(opener, kSpokenMarkWords);
    }
    if (before == kNumberOne) return isOneOf(wordBack(text, m.start, 2), kClockPrepositions);
    if (row.notBeforeWithinClause.size() > 0 && isOneOf(wordAhead(text, m.end, 1), row.notBeforeWithinClause) &&
        !(finishedClauseBefore(text, m.start) && newClauseAfter(text, m.end, 1)))
        return false;
    if (row.notAfterDeterminerWordAnd.size() > 0 && isOneOf(before, row.notAfterDeterminerWordAnd) &&
        isOneOf(wordBack(text, m.start, 3), kArticlesAndPossessives) && isOneOf(wordBack(text, m.start, 2), kCompoundVerbs))
        return false;
    if (row.namedWhenDescribed) {
        if (isOrdinal(before)) return false;
        // "a two week period period": the first names the time, the second ends the sentence.
        if (wordAhead(text, m.end, 1) == text::toUtf8(text::lowercased(m.group(text, 0)))) return false;
        if (isOneOf(before, kSingularTimeUnits) && isNumberWordOrDigits(wordBack(text, m.start, 2))) return false;
        if (verbWithObjectAt(text, m.end)) return false;
        if (describes(before)) {
            std::string determiner = wordBack(text, m.start, 2);
            if (isOneOf(determiner, kIntensifiers)) determiner = wordBack(text, m.start, 3);
            if (isOneOf(determiner, kArticlesAndPossessives)) return false;
        }
    }
    return true;
}

const std::vector<CompiledRow>& spokenPunctuationTable() {
    static const std::vector<CompiledRow> table = [] {
        std::vector<CompiledRow> compiled;
        for (const auto& row : kSpokenPunctuationRows) {
            std::vector<std::string_view> notAfter;
            for (std::string_view word : kDeterminersAndPrepositions)
                if (word != kAnswerNo && word != kNumberOne && !isOneOf(word, kClauseFinalParticles) &&
                    !isOneOf(word, kParticlesAtTheEnd) && !(row.asksOrExclaims && isOneOf(word, kLastWordsOfAQuestion)))
                    notAfter.push_back(word);
            notAfter.insert(notAfter.end(), row.alsoNotAfter.begin(), row.alsoNotAfter.end());
            std::string pattern = "(?<![\\w-])(?<!\\b" + wordAlternation(notAfter) + "\\s)";
            if (row.notAfterDeterminerAnd.size() > 0)
                pattern += "(?<!\\b" + wordAlternation(kArticlesAndPossessives) + "\\s" +
                           wordAlternation(row.notAfterDeterminerAnd) + "\\s)";
            pattern += "\\b" + Regex::escaped(row.word) + "\\b(?![\\w-])";
            if (row.notBefore.size() > 0)
                pattern += "(?!\\s+" + wordAlternation(row.notBefore) + "\\b)";
            if (row.subjectOf.size() > 0)
                pattern += "(?!\\s+" + wordAlternation(row.subjectOf) + "\\b(?!\\s+" + wordAlternation(kQuestionSubjects) +
                           "\\b))";
            // The marks hold no "$" or "\", so they are their own replacement templates.
            const bool endsSentence = row.mark == "." || row.mark == "?" || row.mark == "!";
            compiled.push_back({Regex::constant(pattern, kRegexCaseInsensitive), text::fromUtf8(row.mark),
                                folded(text::fromUtf8(row.word)), endsSentence, row.namedWhenDescribed,
                                row.notAfterDeterminerWordAnd, row.notBeforeWithinClause});
        }
        return compiled;
    }();
    return table;
}

bool isUppercaseCharacter(const icu::UnicodeString& ch) {
    const UChar32 first = ch.char32At(0);
    if (ch.countChar32() == 1) return u_hasBinaryProperty(first, UCHAR_UPPERCASE);
    return u_hasBinaryProperty(first, UCHAR_CASED) && text::uppercased(ch) == ch;
}

bool isLowercaseCharacter(const icu::UnicodeString& ch) {
    const UChar32 first = ch.char32At(0);
    if (ch.countChar32() == 1) return u_hasBinaryProperty(first, UCHAR_LOWERCASE);
    return u_hasBinaryProperty(first, UCHAR_CASED) && text::lowercased(ch) == ch;
}

}  // namespace

std::string normalizeShoutingStyleInput(std::string_view input) {
    const icu::UnicodeString text = text::fromUtf8(input);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return std::string(input);
    it->setText(text);
    int letters = 0;
    int upper = 0;
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const icu::UnicodeString ch(text, start, end - start);
        if (!u_hasBinaryProperty(ch.char32At(0), UCHAR_ALPHABETIC)) continue;
        ++letters;
        if (isLowercaseCharacter(ch)) return std::string(input);  // any lower-case letter: not shouting
        if (isUppercaseCharacter(ch)) ++upper;
    }
    if (letters < 4) return std::string(input);
    if (static_cast<double>(upper) / static_cast<double>(letters) <= 0.9) return std::string(input);
    return text::toUtf8(text::lowercased(text));
}

std::string normalizeWhitespaceAndSpokenPunctuation(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    text.findAndReplace(u"\t", u" ");
    text = text::collapsingRuns(text, u"  ", u" ");
    text = text::collapsingRuns(text, u"\n\n\n", u"\n\n");
    text = icu::UnicodeString(u" ") + text + icu::UnicodeString(u" ");
    // The marks put in never spell a spoken word, so one folded copy tells which rows can match;
    // the others are not run (their look-behinds are costly at every position of a long text).
    const icu::UnicodeString fold = folded(text);
    for (const auto& row : spokenPunctuationTable())
        if (fold.indexOf(row.foldedWord) >= 0)
            text = row.regex.replacingAll(text, [&](const RegexMatch& m) {
                return dictatedHere(row, text, m) ? row.mark : m.group(text, 0);
            });
    // "yes comma period": a clause mark said before a sentence end gives way to it.
    static const Regex markBeforeEnd = Regex::constant("[,;:][ \\t]*([.!?])");
    text = markBeforeEnd.replacingAll(text, u"$1");
    return text::toUtf8(nonEmptyStageOutput(text::fromUtf8(input), text::trimmedSpacesAndTabs(text)));
}

std::vector<std::pair<std::size_t, std::size_t>> spokenSentenceEnds(std::string_view input) {
    const icu::UnicodeString text = text::fromUtf8(input);
    const icu::UnicodeString fold = folded(text);
    std::vector<std::pair<std::int32_t, std::int32_t>> found;
    for (const auto& row : spokenPunctuationTable()) {
        if (!row.endsSentence || fold.indexOf(row.foldedWord) < 0) continue;
        if (const auto matches = row.regex.completeMatches(text)) {
            for (const RegexMatch& m : *matches)
                if (dictatedHere(row, text, m)) found.emplace_back(m.start, m.end);
            continue;
        }
        // The text could not be searched to its end: every time the word is said may end a
        // sentence, so that a take-back never reaches back past one the polish may convert.
        const int32_t length = row.foldedWord.length();
        for (int32_t at = 0; at + length <= text.length(); ++at) {
            if (text.caseCompare(at, length, row.foldedWord, U_FOLD_CASE_DEFAULT) != 0) continue;
            if ((at == 0 || !u_isalnum(text.char32At(text.moveIndex32(at, -1)))) &&
                (at + length >= text.length() || !u_isalnum(text.char32At(at + length))))
                found.emplace_back(at, at + length);
        }
    }
    // Every offset the spans name, in order, turned into byte offsets in one walk over the text
    // (matches of two rows may overlap, so starts and ends are walked together).
    std::vector<std::int32_t> offsets;
    offsets.reserve(found.size() * 2);
    for (const auto& [start, end] : found) offsets.insert(offsets.end(), {start, end});
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<std::size_t> byteOffsets;
    byteOffsets.reserve(offsets.size());
    std::int32_t unit = 0;
    std::size_t byte = 0;
    for (const std::int32_t at : offsets) {
        for (; unit < at; unit += U16_LENGTH(text.char32At(unit))) byte += U8_LENGTH(text.char32At(unit));
        byteOffsets.push_back(byte);
    }
    auto bytes = [&](std::int32_t at) {
        return byteOffsets[static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), at) - offsets.begin())];
    };
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(found.size());
    for (const auto& [start, end] : found) spans.emplace_back(bytes(start), bytes(end));
    return spans;
}

}  // namespace vantrel
