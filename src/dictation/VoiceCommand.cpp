#include "dictation/VoiceCommand.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace vantrel {
namespace {

using Kind = VoiceCommand::Kind;

constexpr std::array<std::string_view, 20> kNumberWords{
    "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",     "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// A word right before a phrase that binds the phrase into the sentence: an article, possessive
// or quantifier makes it a noun ("the bullet", "my number one"), a preposition, copula, modal or
// request word makes it the object of the speech ("in all caps", "please delete that").
constexpr std::array<std::string_view, 56> kBindingWordsBefore{
    "a",     "an",    "the",    "my",   "your",  "our",   "his",   "her",     "their",  "its",   "this",  "that",
    "these", "those", "some",   "any",  "no",    "each",  "every", "another", "please", "to",    "will",  "would",
    "can",   "could", "should", "must", "shall", "might", "may",   "don't",   "didn't", "won't", "can't", "not",
    "never", "is",    "was",    "are",  "were",  "be",    "been",  "am",      "of",     "in",    "on",    "at",
    "with",  "into",  "from",   "for",  "by",    "as",    "let's", "lets"};

// After "delete that", a word that starts a new clause shows the "that" stands alone; any other
// word is what "that" points at ("delete that file").
constexpr std::array<std::string_view, 48> kClauseOpeners{
    "i",     "i'm", "i'll", "i've", "i'd",     "we",    "we're",   "we'll",  "we've", "you",      "you're",  "he",
    "she",   "it",  "it's", "they", "they're", "there", "there's", "let's",  "let",   "actually", "instead", "no",
    "sorry", "ok",  "okay", "so",   "and",     "but",   "then",    "rather", "what",  "make",     "change",  "say",
    "the",   "a",   "an",   "my",   "our",     "your",  "this",    "his",    "her",   "their",    "please",  "wait"};

// After a subject pronoun a take-back phrase is the verb of the sentence ("I scratch that off every
// week", "make sure you scratch that", "could you scratch that record"). "you" is as often the
// object of the word before it: after a verb that takes a person, or a preposition, the phrase is a
// command ("thank you scratch that thanks a lot").
constexpr std::array<std::string_view, 5> kSubjectPronouns{"i", "we", "they", "he", "she"};
constexpr std::array<std::string_view, 44> kTakesYouAsObject{
    "thank", "tell", "told", "call",  "called", "see",    "saw",   "ask",     "asked", "help",   "love",
    "miss",  "need", "want", "text",  "email",  "pay",    "paid",  "send",    "sent",  "give",   "gave",
    "show",  "meet", "met",  "owe",   "trust",  "remind", "bring", "brought", "bless", "to",     "with",
    "for",   "at",   "from", "about", "of",     "by",     "on",    "like",    "than",  "behind", "beside"};

// In text without sentence punctuation (the recognizer gives none) "scratch that" takes back the
// last clause: it stops at one of these words, which goes with the clause.
constexpr std::array<std::string_view, 13> kClauseConjunctions{
    "and", "but", "so", "because", "or", "then", "also", "plus", "although", "though", "while", "since", "unless"};
// ...and never takes back more than this many words of an unpunctuated sentence.
constexpr int kMaxUnpunctuatedScratchWords = 8;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool isWordChar(UChar32 c) { return u_isalnum(c) || c == '\'' || c == 0x2019; }
bool isTerminator(UChar32 c) { return c == '.' || c == '!' || c == '?'; }

struct Neighbour {
    std::string lower;  // empty when punctuation, a line break or the text's edge comes first
    bool capitalised = false;
    int32_t start = 0;  // where the word begins
};

Neighbour wordBefore(const icu::UnicodeString& text, int32_t start) {
    int32_t i = start;
    while (i > 0 && text::isSpaceOrTab(text.charAt(i - 1))) --i;
    const int32_t end = i;
    while (i > 0 && isWordChar(text.char32At(text.moveIndex32(i, -1)))) i = text.moveIndex32(i, -1);
    if (i == end) return {};
    icu::UnicodeString word(text, i, end - i);
    return {text::toUtf8(text::lowercased(word)), u_isupper(word.char32At(0)) != 0, i};
}

Neighbour wordAfter(const icu::UnicodeString& text, int32_t end) {
    int32_t i = end;
    while (i < text.length() && text::isSpaceOrTab(text.charAt(i))) ++i;
    const int32_t start = i;
    while (i < text.length() && isWordChar(text.char32At(i))) i = text.moveIndex32(i, 1);
    if (i == start) return {};
    icu::UnicodeString word(text, start, i - start);
    return {text::toUtf8(text::lowercased(word)), u_isupper(word.char32At(0)) != 0, start};
}

bool spokenAsCommand(const icu::UnicodeString& text, int32_t start, int32_t end, const VoiceCommandPhrase& phrase) {
    const Neighbour before = wordBefore(text, start);
    if (!before.lower.empty() && listed(kBindingWordsBefore, before.lower)) return false;
    const Neighbour after = wordAfter(text, end);
    if (after.lower == "of") return false;
    if (phrase.command.kind() != Kind::scratchThat) return true;
    if (listed(kSubjectPronouns, before.lower)) return false;
    if (before.lower == "you" && !listed(kTakesYouAsObject, wordBefore(text, before.start).lower)) return false;
    // "scratch that" takes back whatever follows it; "delete that" as often names what to delete.
    return phrase.phrase != "delete that" || after.lower.empty() || after.capitalised ||
           listed(kClauseOpeners, after.lower);
}

struct Match {
    int32_t start;
    int32_t end;
};

std::vector<Match> findMatches(const icu::UnicodeString& text, const std::string& phrase) {
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern =
        icu::UnicodeString("\\b\\Q") + text::fromUtf8(phrase) + icu::UnicodeString("\\E\\b");
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, UREGEX_CASE_INSENSITIVE, status));
    if (U_FAILURE(status)) return out;  // a phrase whose pattern cannot be built is skipped
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
    if (U_FAILURE(status)) return out;
    while (matcher->find(status) && U_SUCCESS(status)) out.push_back({matcher->start(status), matcher->end(status)});
    return out;
}

// Removes a case command's phrase and its own punctuation ("All caps.") and keeps one space where
// the phrase stood between two words.
void removePhrase(icu::UnicodeString& text, int32_t start, int32_t end) {
    if (end < text.length() && (isTerminator(text.charAt(end)) || text.charAt(end) == ',' || text.charAt(end) == ':'))
        ++end;
    const bool blankBefore = start == 0 || text::isWhitespaceOrNewline(text.char32At(text.moveIndex32(start, -1)));
    if (blankBefore)
        while (end < text.length() && text::isSpaceOrTab(text.charAt(end))) ++end;
    text.remove(start, end - start);
}

// Where the last clause before `phraseStart` begins, no earlier than `sentenceStart`: at a comma,
// semicolon or colon (taken with it), at a conjunction, or eight words back, whichever is nearest.
// A mark right before the phrase ends no clause of its own ("I like cats, scratch that").
int32_t lastClauseStart(const icu::UnicodeString& text, int32_t sentenceStart, int32_t phraseStart) {
    int32_t i = phraseStart;
    for (int words = 0;;) {
        while (i > sentenceStart && !isWordChar(text.char32At(text.moveIndex32(i, -1)))) {
            const UChar c = text.charAt(i - 1);
            if (words > 0 && (c == ',' || c == ';' || c == ':')) return i - 1;
            i = text.moveIndex32(i, -1);
        }
        if (i <= sentenceStart) return sentenceStart;
        const int32_t wordEnd = i;
        while (i > sentenceStart && isWordChar(text.char32At(text.moveIndex32(i, -1)))) i = text.moveIndex32(i, -1);
        icu::UnicodeString word(text, i, wordEnd - i);
        if (listed(kClauseConjunctions, text::toUtf8(text::lowercased(word)))) return i;
        if (++words == kMaxUnpunctuatedScratchWords) return i;
    }
}

// The line holding `at`: where it starts (after its line break; 0 for the first line) and where its
// words start (after the list marker, "- " or "3. ", a spoken bullet or number put there).
struct Line {
    int32_t start;
    int32_t content;
};

Line lineAt(const icu::UnicodeString& text, int32_t at) {
    int32_t line = at;
    while (line > 0 && text.charAt(line - 1) != '\n') --line;
    if (line == 0) return {0, 0};
    if (text.charAt(line) == '-' && line + 1 < at && text.charAt(line + 1) == ' ') return {line, line + 2};
    int32_t i = line;
    while (i < at && u_isdigit(text.charAt(i))) ++i;
    if (i > line && i + 1 < at && text.charAt(i) == '.' && text.charAt(i + 1) == ' ') return {line, i + 2};
    return {line, line};
}

bool onlyBlanks(const icu::UnicodeString& text, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (!text::isWhitespaceOrNewline(text.charAt(i))) return false;
    return true;
}

// Where the sentence holding `at` begins, no earlier than `floor`: just after the last sentence
// end before `at`, typed (".", "?!") or dictated ("period"), whose mark begins at `markStart`
// (-1 when no sentence end comes between `floor` and `at`).
struct SentenceStart {
    int32_t at;
    int32_t markStart;
};

SentenceStart sentenceStartBefore(const icu::UnicodeString& text, int32_t floor, int32_t at,
                                  const std::vector<Match>& spokenEnds) {
    SentenceStart found{floor, -1};
    for (int32_t i = at; i > floor; --i) {
        if (!isTerminator(text.charAt(i - 1))) continue;
        int32_t mark = i - 1;
        while (mark > floor && isTerminator(text.charAt(mark - 1))) --mark;
        found = {i, mark};
        break;
    }
    for (const Match& m : spokenEnds)
        if (m.start >= floor && m.end <= at && m.end > found.at) found = {m.end, m.start};
    return found;
}

// Where the sentence end that finishes right at `at` begins; `at` when none does.
int32_t markEndingAt(const icu::UnicodeString& text, int32_t at, const std::vector<Match>& spokenEnds) {
    if (at > 0 && isTerminator(text.charAt(at - 1))) {
        while (at > 0 && isTerminator(text.charAt(at - 1))) --at;
        return at;
    }
    for (const Match& m : spokenEnds)
        if (m.end == at) return m.start;
    return at;
}

// A mark spoken or typed with the phrase ("scratch that.", "scratch that,") goes with it: the
// sentence before keeps its own.
int32_t pastMarkSpokenWith(const icu::UnicodeString& text, int32_t end, const std::vector<Match>& spokenEnds) {
    if (end < text.length()) {
        const UChar c = text.charAt(end);
        if (isTerminator(c) || c == ',' || c == ';' || c == ':') return end + 1;
    }
    for (const Match& m : spokenEnds) {
        if (m.start < end) continue;
        bool spaces = true;
        for (int32_t i = end; i < m.start && spaces; ++i) spaces = text::isSpaceOrTab(text.charAt(i));
        return spaces ? m.end : end;
    }
    return end;
}

// What a take-back phrase at [start, end) removes: the sentence being spoken up to and through the
// phrase; when the phrase opens a sentence, the sentence before it, with the line break or list
// marker between. In unpunctuated text (typed or dictated: the recognizer gives none) only the last
// clause of that sentence. Nothing when there is nothing before the phrase to take back: then the
// phrase is words of what follows it ("scratch that idea").
std::optional<Match> takenBack(const icu::UnicodeString& text, int32_t start, int32_t end, bool punctuated,
                               const std::vector<Match>& spokenEnds) {
    end = pastMarkSpokenWith(text, end, spokenEnds);
    const Line line = lineAt(text, start);
    const SentenceStart current = sentenceStartBefore(text, line.content, start, spokenEnds);
    if (!onlyBlanks(text, current.at, start))
        return Match{punctuated ? current.at : lastClauseStart(text, current.at, start), end};
    int32_t previousEnd = current.markStart;
    if (previousEnd < 0) {
        // The phrase opens its line: the sentence before is the last one of the line above.
        previousEnd = line.start;
        while (previousEnd > 0 && text::isWhitespaceOrNewline(text.charAt(previousEnd - 1))) --previousEnd;
        if (previousEnd == 0)
            return onlyBlanks(text, end, text.length()) ? std::optional(Match{start, end}) : std::nullopt;
        previousEnd = markEndingAt(text, previousEnd, spokenEnds);
    }
    const SentenceStart previous =
        sentenceStartBefore(text, lineAt(text, previousEnd).content, previousEnd, spokenEnds);
    if (onlyBlanks(text, previous.at, previousEnd)) return std::nullopt;
    return Match{punctuated ? previous.at : lastClauseStart(text, previous.at, previousEnd), end};
}

// Removes a take-back's range and returns where it began. What was taken from the middle of a
// sentence leaves one space between its neighbours (a list marker keeps its own).
int32_t removeTakenBack(icu::UnicodeString& text, Match taken) {
    int32_t from = taken.start;
    text.remove(from, taken.end - from);
    if (from > lineAt(text, from).content && text::isSpaceOrTab(text.charAt(from - 1)) &&
        (from == text.length() || text::isSpaceOrTab(text.charAt(from)))) {
        text.remove(from - 1, 1);
        --from;
    }
    return from;
}

// The next sentence fragment after the phrase, up to and including its terminator, changes case.
void changeCaseOfNextSentence(icu::UnicodeString& text, int32_t end, bool upper) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString rest(text, end);
    icu::RegexMatcher matcher(icu::UnicodeString("[^.!?]+[.!?]?"), rest, 0, status);
    if (U_FAILURE(status) || !matcher.find(status)) return;
    const int32_t fragStart = matcher.start(status);
    const int32_t fragEnd = matcher.end(status);
    icu::UnicodeString fragment(rest, fragStart, fragEnd - fragStart);
    if (upper)
        fragment.toUpper(icu::Locale::getRoot());
    else
        fragment.toLower(icu::Locale::getRoot());
    text.replace(end + fragStart, fragEnd - fragStart, fragment);
}

bool startsLine(const VoiceCommand& command) {
    switch (command.kind()) {
        case Kind::numberedItem:
        case Kind::newLine:
        case Kind::newParagraph:
        case Kind::bulletItem: return true;
        case Kind::scratchThat:
        case Kind::allCaps:
        case Kind::lowercase: break;
    }
    return false;
}

// Every match of a line, list or case command's phrase, applied from the last: an edit never moves
// a match still to be visited.
void applyEverywhere(icu::UnicodeString& text, const VoiceCommandPhrase& entry, VoiceCommandResult& out) {
    const auto matches = findMatches(text, entry.phrase);
    bool lineBreaks = false;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (!spokenAsCommand(text, it->start, it->end, entry)) continue;
        out.commands.push_back(entry.command);
        out.phrases.push_back(text::toUtf8(icu::UnicodeString(text, it->start, it->end - it->start)));
        switch (entry.command.kind()) {
            case Kind::numberedItem:
                text.replace(it->start, it->end - it->start,
                             text::fromUtf8("\n" + std::to_string(entry.command.number()) + ". "));
                break;
            case Kind::newLine:
                text.replace(it->start, it->end - it->start, icu::UnicodeString("\n"));
                lineBreaks = true;
                break;
            case Kind::newParagraph:
                text.replace(it->start, it->end - it->start, icu::UnicodeString("\n\n"));
                lineBreaks = true;
                break;
            case Kind::bulletItem: text.replace(it->start, it->end - it->start, icu::UnicodeString("\n- ")); break;
            case Kind::allCaps:
            case Kind::lowercase:
                changeCaseOfNextSentence(text, it->end, entry.command.kind() == Kind::allCaps);
                removePhrase(text, it->start, it->end);
                break;
            case Kind::scratchThat: break;  // see applyTakeBacks
        }
    }
    if (lineBreaks) text = text::collapsingRuns(text, u"  ", u" ");
}

// The dictated sentence ends of `text` (see VoiceCommand::SpokenSentenceEnds), as UTF-16 ranges.
std::vector<Match> spokenEndsIn(const icu::UnicodeString& text, const VoiceCommand::SpokenSentenceEnds& find) {
    std::vector<Match> ends;
    if (!find) return ends;
    const std::string utf8 = text::toUtf8(text);
    const std::string_view view(utf8);
    for (const auto& [start, end] : find(utf8)) {
        if (start >= end || end > utf8.size()) continue;
        ends.push_back({text::fromUtf8(view.substr(0, start)).length(), text::fromUtf8(view.substr(0, end)).length()});
    }
    return ends;
}

// Take-backs in the order spoken, each on the text the ones before it left: in "A. B. scratch that
// C. scratch that D" the first takes back B, the second C.
void applyTakeBacks(icu::UnicodeString& text, const std::vector<VoiceCommandPhrase>& phrases, bool punctuated,
                    const VoiceCommand::SpokenSentenceEnds& spokenEnds, VoiceCommandResult& out) {
    for (int32_t from = 0;;) {
        const VoiceCommandPhrase* phrase = nullptr;
        Match next{text.length(), text.length()};
        for (const VoiceCommandPhrase& entry : phrases) {
            if (entry.command.kind() != Kind::scratchThat) continue;
            for (const Match& m : findMatches(text, entry.phrase)) {
                if (m.start < from) continue;
                if (m.start < next.start) {
                    next = m;
                    phrase = &entry;
                }
                break;
            }
        }
        if (!phrase) return;
        std::optional<Match> taken;
        if (spokenAsCommand(text, next.start, next.end, *phrase))
            taken = takenBack(text, next.start, next.end, punctuated, spokenEndsIn(text, spokenEnds));
        if (!taken) {
            from = next.end;
            continue;
        }
        out.commands.push_back(phrase->command);
        out.phrases.push_back(text::toUtf8(icu::UnicodeString(text, next.start, next.end - next.start)));
        from = removeTakenBack(text, *taken);
    }
}

}  // namespace

std::string VoiceCommand::description() const {
    switch (kind_) {
        case Kind::numberedItem: return "numberedItem(" + std::to_string(number_) + ")";
        case Kind::newLine: return "newLine";
        case Kind::newParagraph: return "newParagraph";
        case Kind::bulletItem: return "bulletItem";
        case Kind::scratchThat: return "scratchThat";
        case Kind::allCaps: return "allCaps";
        case Kind::lowercase: return "lowercase";
    }
    return {};
}

std::string VoiceCommand::numberWord(int n) {
    if (n >= 1 && n <= 20) return std::string(kNumberWords[static_cast<std::size_t>(n - 1)]);
    return std::to_string(n);
}

const std::vector<VoiceCommandPhrase>& VoiceCommand::phraseTable() {
    static const std::vector<VoiceCommandPhrase> table = [] {
        std::vector<VoiceCommandPhrase> t{
            {"new line", VoiceCommand(Kind::newLine)},
            {"newline", VoiceCommand(Kind::newLine)},
            {"new paragraph", VoiceCommand(Kind::newParagraph)},
            {"next paragraph", VoiceCommand(Kind::newParagraph)},
            {"new line of thought", VoiceCommand(Kind::newLine)},
            {"bullet point", VoiceCommand(Kind::bulletItem)},
            {"bullet", VoiceCommand(Kind::bulletItem)},
        };
        for (int n = 1; n <= 20; ++n) t.push_back({"number " + numberWord(n), VoiceCommand(Kind::numberedItem, n)});
        t.push_back({"scratch that", VoiceCommand(Kind::scratchThat)});
        t.push_back({"delete that", VoiceCommand(Kind::scratchThat)});
        t.push_back({"scratch the last sentence", VoiceCommand(Kind::scratchThat)});
        t.push_back({"all caps", VoiceCommand(Kind::allCaps)});
        t.push_back({"all lowercase", VoiceCommand(Kind::lowercase)});
        t.push_back({"lowercase", VoiceCommand(Kind::lowercase)});
        return t;
    }();
    return table;
}

std::vector<VoiceCommandPhrase> VoiceCommand::sortPhrasesLongestFirst(std::vector<VoiceCommandPhrase> phrases) {
    std::stable_sort(phrases.begin(), phrases.end(), [](const VoiceCommandPhrase& a, const VoiceCommandPhrase& b) {
        return a.phrase.size() > b.phrase.size();
    });
    return phrases;
}

VoiceCommandResult VoiceCommand::applyCommands(std::string_view transcript, const SpokenSentenceEnds& spokenEnds) {
    VoiceCommandResult out;
    if (transcript.empty()) return out;
    icu::UnicodeString text = text::fromUtf8(transcript);
    const bool punctuated =
        transcript.find_first_of(".!?") != std::string_view::npos || (spokenEnds && !spokenEnds(transcript).empty());
    const auto phrases = sortPhrasesLongestFirst(phraseTable());
    // Line and list commands go first, whatever their length: a take-back spoken after one then
    // finds its line break. Take-backs next, then the case commands.
    for (const VoiceCommandPhrase& entry : phrases)
        if (startsLine(entry.command)) applyEverywhere(text, entry, out);
    applyTakeBacks(text, phrases, punctuated, spokenEnds, out);
    for (const VoiceCommandPhrase& entry : phrases)
        if (entry.command.kind() == Kind::allCaps || entry.command.kind() == Kind::lowercase)
            applyEverywhere(text, entry, out);
    out.text = text::toUtf8(text);
    return out;
}

}  // namespace vantrel
