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
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// A word right before a phrase that binds the phrase into the sentence: an article, possessive
// or quantifier makes it a noun ("the bullet", "my number one"), a preposition, copula, modal or
// request word makes it the object of the speech ("in all caps", "please delete that").
constexpr std::array<std::string_view, 54> kBindingWordsBefore{
    "a", "an", "the", "my", "your", "our", "his", "her", "their", "its", "this", "that", "these",
    "those", "some", "any", "no", "each", "every", "another", "please", "to", "will", "would", "can",
    "could", "should", "must", "shall", "might", "may", "don't", "didn't", "won't", "can't", "not",
    "never", "is", "was", "are", "were", "be", "been", "am", "of", "in", "on", "at", "with", "into",
    "from", "for", "by", "as"};

// After "scratch that" / "delete that", a word that starts a new clause shows the "that" stands
// alone; any other word is what "that" points at ("delete that file").
constexpr std::array<std::string_view, 48> kClauseOpeners{
    "i", "i'm", "i'll", "i've", "i'd", "we", "we're", "we'll", "we've", "you", "you're", "he", "she",
    "it", "it's", "they", "they're", "there", "there's", "let's", "let", "actually", "instead", "no",
    "sorry", "ok", "okay", "so", "and", "but", "then", "rather", "what", "make", "change", "say",
    "the", "a", "an", "my", "our", "your", "this", "his", "her", "their", "please", "wait"};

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
};

Neighbour wordBefore(const icu::UnicodeString& text, int32_t start) {
    int32_t i = start;
    while (i > 0 && text::isSpaceOrTab(text.charAt(i - 1))) --i;
    const int32_t end = i;
    while (i > 0 && isWordChar(text.char32At(text.moveIndex32(i, -1)))) i = text.moveIndex32(i, -1);
    if (i == end) return {};
    icu::UnicodeString word(text, i, end - i);
    return {text::toUtf8(text::lowercased(word)), u_isupper(word.char32At(0)) != 0};
}

Neighbour wordAfter(const icu::UnicodeString& text, int32_t end) {
    int32_t i = end;
    while (i < text.length() && text::isSpaceOrTab(text.charAt(i))) ++i;
    const int32_t start = i;
    while (i < text.length() && isWordChar(text.char32At(i))) i = text.moveIndex32(i, 1);
    if (i == start) return {};
    icu::UnicodeString word(text, start, i - start);
    return {text::toUtf8(text::lowercased(word)), u_isupper(word.char32At(0)) != 0};
}

bool spokenAsCommand(const icu::UnicodeString& text, int32_t start, int32_t end, const VoiceCommandPhrase& phrase) {
    const Neighbour before = wordBefore(text, start);
    if (!before.lower.empty() && listed(kBindingWordsBefore, before.lower)) return false;
    const Neighbour after = wordAfter(text, end);
    if (after.lower == "of") return false;
    if (phrase.command.kind() == Kind::scratchThat && phrase.phrase.ends_with(" that") && !after.lower.empty() &&
        !after.capitalised && !listed(kClauseOpeners, after.lower))
        return false;
    return true;
}

struct Match {
    int32_t start;
    int32_t end;
};

std::vector<Match> findMatches(const icu::UnicodeString& text, const std::string& phrase) {
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = icu::UnicodeString("\\b\\Q") + text::fromUtf8(phrase) + icu::UnicodeString("\\E\\b");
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
int32_t lastClauseStart(const icu::UnicodeString& text, int32_t sentenceStart, int32_t phraseStart) {
    int32_t i = phraseStart;
    for (int words = 0;;) {
        while (i > sentenceStart && !isWordChar(text.char32At(text.moveIndex32(i, -1)))) {
            const UChar c = text.charAt(i - 1);
            if (c == ',' || c == ';' || c == ':') return i - 1;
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

// Deletes what the speaker takes back, up to and including the phrase: the sentence being spoken,
// never reaching across a line break; in unpunctuated text only its last clause. Returns where the
// deletion began.
int32_t scratchLastSentence(icu::UnicodeString& text, int32_t start, int32_t end, bool punctuated) {
    int32_t from = start;
    while (from > 0 && !isTerminator(text.charAt(from - 1)) && text.charAt(from - 1) != '\n') --from;
    if (!punctuated) from = lastClauseStart(text, from, start);
    // A terminator spoken with the phrase ("scratch that.") goes with it: the sentence before keeps
    // its own.
    if (end < text.length() && isTerminator(text.charAt(end))) ++end;
    text.remove(from, end - from);
    // A clause taken from the middle of a sentence leaves one space between its neighbours.
    if (from > 0 && text::isSpaceOrTab(text.charAt(from - 1)) &&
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
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const VoiceCommandPhrase& a, const VoiceCommandPhrase& b) { return a.phrase.size() > b.phrase.size(); });
    return phrases;
}

VoiceCommandResult VoiceCommand::applyCommands(std::string_view transcript) {
    VoiceCommandResult out;
    if (transcript.empty()) return out;
    icu::UnicodeString text = text::fromUtf8(transcript);
    const bool punctuated = transcript.find_first_of(".!?") != std::string_view::npos;
    for (const VoiceCommandPhrase& entry : sortPhrasesLongestFirst(phraseTable())) {
        // One list of matches per phrase, applied from the last: an edit never moves a match still
        // to be visited, and a match that a deletion swallowed is dropped.
        const auto matches = findMatches(text, entry.phrase);
        int32_t floor = text.length();
        bool lineBreaks = false;
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            if (it->end > floor || !spokenAsCommand(text, it->start, it->end, entry)) continue;
            out.commands.push_back(entry.command);
            out.phrases.push_back(text::toUtf8(icu::UnicodeString(text, it->start, it->end - it->start)));
            floor = it->start;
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
                case Kind::bulletItem:
                    text.replace(it->start, it->end - it->start, icu::UnicodeString("\n- "));
                    break;
                case Kind::scratchThat:
                    floor = scratchLastSentence(text, it->start, it->end, punctuated);
                    break;
                case Kind::allCaps:
                case Kind::lowercase:
                    changeCaseOfNextSentence(text, it->end, entry.command.kind() == Kind::allCaps);
                    removePhrase(text, it->start, it->end);
                    break;
            }
        }
        if (lineBreaks) text = text::collapsingRuns(text, u"  ", u" ");
    }
    out.text = text::toUtf8(text);
    return out;
}

}  // namespace vantrel
