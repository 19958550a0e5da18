#include "dictation/VoiceCommand.h"

#include "dictation/CommandReading.h"
#include "text/Clauses.h"
#include "text/TakeBackFragments.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace vantrel {
namespace {

namespace voice_command {

using Kind = VoiceCommand::Kind;
using Next = PhraseSurroundings::Next;

constexpr std::array<std::string_view, 20> kNumberWords{
    "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",     "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// Punctuation said right after a take-back ("scratch that comma"): it marks the phrase, not the
// words said anew, and goes with it. Read here rather than by the polish, which takes the "that"
// before it for a determiner ("that period").
struct SpokenMark {
    std::array<std::string_view, 2> words;
    bool endsSentence;
};
constexpr std::array<SpokenMark, 8> kSpokenMarks{{{{"comma", ""}, false},
                                                  {{"period", ""}, true},
                                                  {{"full", "stop"}, true},
                                                  {{"question", "mark"}, true},
                                                  {{"exclamation", "point"}, true},
                                                  {{"exclamation", "mark"}, true},
                                                  {{"colon", ""}, false},
                                                  {{"semicolon", ""}, false}}};

bool isLetterOrDigit(UChar32 c) { return u_isalnum(c) != 0; }
bool isApostrophe(UChar32 c) { return c == '\'' || c == 0x2019; }
bool isTerminator(UChar32 c) { return c == '.' || c == '!' || c == '?'; }
bool isClauseMark(UChar32 c) { return c == ',' || c == ';' || c == ':'; }
bool isDash(UChar32 c) { return c == 0x2014 || c == 0x2013; }

// Pronouns that are objects after a verb ("we will visit you", "the dog chewed it")...
constexpr std::array<std::string_view, 7> kObjectPronouns{"it", "you", "them", "him", "her", "me", "us"};
// ...except after a verb whose object does the next verb ("help me", "lets you", "watch them").
constexpr std::array<std::string_view, 14> kVerbsBeforeADoer{"let",  "lets",  "help", "helps", "helped", "make", "makes",
                                                             "made", "watch", "see",  "saw",   "hear",   "heard", "want"};

// ...and pronouns after a preposition, which governs them ("start without me"), as no subject can
// be; not after a word that also opens a clause ("before you", "after we").
constexpr std::array<std::string_view, 6> kGovernedPronouns{"it", "them", "him", "her", "me", "us"};
constexpr std::array<std::string_view, 18> kPrepositions{"with", "without", "for",   "to",     "from",  "about",
                                                         "at",   "of",      "on",    "in",     "by",    "near",
                                                         "into", "onto",    "under", "behind", "beside", "toward"};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& list) {
    return !word.empty() && std::find(list.begin(), list.end(), word) != list.end();
}

// How far back a take-back reads the clauses of its sentence: a clause begins well within it.
constexpr std::size_t kClauseWordsRead = 400;
// How many words said after a take-back tell what it says again: enough for a subject, its modal,
// the verb, a pronoun for its thing and the slot that changes ("we will send it to maria").
constexpr std::size_t kRestatementWordsRead = 6;
// How many words said after a take-back are read for a fragment and what follows it.
constexpr std::size_t kFragmentWordsRead = 12;

struct Range {
    int32_t start;
    int32_t end;
};

struct Word {
    int32_t start;
    int32_t end;
    std::string lower;
};

// Letters and digits, with apostrophes between them ("don't").
std::vector<Word> wordsOf(const icu::UnicodeString& text) {
    std::vector<Word> words;
    for (int32_t i = 0; i < text.length();) {
        if (!isLetterOrDigit(text.char32At(i))) {
            i = text.moveIndex32(i, 1);
            continue;
        }
        const int32_t start = i;
        while (i < text.length()) {
            const UChar32 c = text.char32At(i);
            const int32_t next = text.moveIndex32(i, 1);
            if (isLetterOrDigit(c) || (isApostrophe(c) && next < text.length() && isLetterOrDigit(text.char32At(next))))
                i = next;
            else
                break;
        }
        words.push_back({start, i, text::toUtf8(text::lowercased(icu::UnicodeString(text, start, i - start)))});
    }
    return words;
}

bool hasWord(const icu::UnicodeString& text, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; i = text.moveIndex32(i, 1))
        if (isLetterOrDigit(text.char32At(i))) return true;
    return false;
}

bool onlySpacesOrTabs(const icu::UnicodeString& text, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (!text::isSpaceOrTab(text.charAt(i))) return false;
    return true;
}

// The phrase table by first word, each list longest phrase first: a long phrase is consumed before
// a shorter one inside it ("new line of thought" before "new line").
struct IndexedPhrase {
    std::vector<std::string> words;
    const VoiceCommandPhrase* entry;
};

const std::unordered_map<std::string, std::vector<IndexedPhrase>>& phrasesByFirstWord() {
    static const auto index = [] {
        static const std::vector<VoiceCommandPhrase> sorted =
            VoiceCommand::sortPhrasesLongestFirst(VoiceCommand::phraseTable());
        std::unordered_map<std::string, std::vector<IndexedPhrase>> byWord;
        for (const VoiceCommandPhrase& entry : sorted) {
            IndexedPhrase indexed{{}, &entry};
            for (std::size_t at = 0; at < entry.phrase.size();) {
                const std::size_t space = std::min(entry.phrase.find(' ', at), entry.phrase.size());
                indexed.words.push_back(entry.phrase.substr(at, space - at));
                at = space + 1;
            }
            byWord[indexed.words.front()].push_back(std::move(indexed));
        }
        return byWord;
    }();
    return index;
}

// Applies the commands of one transcript in the order spoken, copying what lies between them into
// the edited text as it goes: each decision reads the edits before it, and nothing is searched or
// moved twice, so a long dictation costs in proportion to its length.
class Editor {
public:
    Editor(const icu::UnicodeString& source, std::vector<Range> spokenEnds, const text::EnglishSources& english)
        : source_(source), words_(wordsOf(source)), spokenEnds_(std::move(spokenEnds)), english_(english) {}

    VoiceCommandResult run() {
        for (std::size_t i = 0; i < words_.size();) {
            const IndexedPhrase* phrase = phraseAt(i);
            if (!phrase) {
                ++i;
                continue;
            }
            const std::size_t last = i + phrase->words.size() - 1;
            const Range match{words_[i].start, words_[last].end};
            copyTo(match.start);
            if (!apply(phrase->entry->command, match, last)) {
                i = last + 1;  // words of the sentence: copied with what follows them
                continue;
            }
            result_.commands.push_back(phrase->entry->command);
            result_.phrases.push_back(text::toUtf8(icu::UnicodeString(source_, match.start, match.end - match.start)));
            while (i < words_.size() && words_[i].start < copied_) ++i;
        }
        copyTo(source_.length());
        if (lineBreaks_) out_ = text::collapsingRuns(out_, u"  ", u" ");
        result_.text = text::toUtf8(out_);
        return std::move(result_);
    }

private:
    const IndexedPhrase* phraseAt(std::size_t i) const {
        const auto& index = phrasesByFirstWord();
        const auto found = index.find(words_[i].lower);
        if (found == index.end()) return nullptr;
        for (const IndexedPhrase& phrase : found->second) {
            if (i + phrase.words.size() > words_.size()) continue;
            bool same = true;
            for (std::size_t k = 1; k < phrase.words.size() && same; ++k)
                same = words_[i + k].lower == phrase.words[k] &&
                       onlySpacesOrTabs(source_, words_[i + k - 1].end, words_[i + k].start);
            if (same) return &phrase;
        }
        return nullptr;
    }

    // The word after `last` when only spaces and tabs come between.
    std::optional<std::size_t> wordRightAfter(std::size_t last) const {
        if (last + 1 >= words_.size() || !onlySpacesOrTabs(source_, words_[last].end, words_[last + 1].start))
            return std::nullopt;
        return last + 1;
    }

    // The spoken mark that begins at word `i`: its last word and whether it ends a sentence.
    std::optional<std::pair<std::size_t, bool>> spokenMarkAt(std::size_t i) const {
        for (const SpokenMark& mark : kSpokenMarks) {
            if (words_[i].lower != mark.words[0]) continue;
            if (mark.words[1].empty()) return std::pair{i, mark.endsSentence};
            const auto second = wordRightAfter(i);
            if (second && words_[*second].lower == mark.words[1]) return std::pair{*second, mark.endsSentence};
        }
        const auto end = std::lower_bound(spokenEnds_.begin(), spokenEnds_.end(), words_[i].start,
                                          [](const Range& r, int32_t at) { return r.start < at; });
        if (end != spokenEnds_.end() && end->start == words_[i].start)
            for (std::size_t k = i; k < words_.size() && words_[k].end <= end->end; ++k)
                if (words_[k].end == end->end) return std::pair{k, true};
        return std::nullopt;
    }

    // Whether the clause ends after word `i`: nothing, a mark or a line break follows it.
    bool clauseEndsAfter(std::size_t i) const {
        int32_t p = words_[i].end;
        while (p < source_.length() && text::isSpaceOrTab(source_.charAt(p))) ++p;
        if (p == source_.length() || !isLetterOrDigit(source_.char32At(p))) return true;
        const auto next = wordRightAfter(i);
        return next && spokenMarkAt(*next);
    }

    // --- the edited text

    void pushSentenceStart(int32_t at) {
        // Sentence ends with no words between them make one: a take-back reaches past both.
        if (starts_.size() > 1 && !hasWord(out_, starts_.back(), at))
            starts_.back() = at;
        else if (starts_.back() != at)
            starts_.push_back(at);
    }

    // Appends source text, applying a pending case change to the rest of its sentence, and notes
    // the sentence ends it holds.
    void append(int32_t from, int32_t to) {
        while (from < to) {
            int32_t end = to;
            if (caseUpper_) {
                int32_t t = from;
                while (t < to && !isTerminator(source_.charAt(t))) ++t;
                end = t < to ? t + 1 : to;
            }
            icu::UnicodeString piece(source_, from, end - from);
            if (caseUpper_) {
                if (*caseUpper_)
                    piece.toUpper(icu::Locale::getRoot());
                else
                    piece.toLower(icu::Locale::getRoot());
                if (isTerminator(source_.charAt(end - 1))) caseUpper_.reset();
            }
            const int32_t base = out_.length();
            out_.append(piece);
            for (int32_t k = base; k < out_.length(); ++k) {
                const UChar c = out_.charAt(k);
                if (c == '\n') pushSentenceStart(k + 1);
                if (!isTerminator(c)) continue;
                // "3.5" ends nothing.
                const UChar after =
                    k + 1 < out_.length() ? out_.charAt(k + 1) : (end < source_.length() ? source_.charAt(end) : 0);
                if (c == '.' && k > 0 && u_isdigit(out_.charAt(k - 1)) && u_isdigit(after)) continue;
                pushSentenceStart(k + 1);
            }
            from = end;
        }
    }

    // Copies the source up to `to`; a dictated sentence end in it bounds a later take-back as a
    // typed one does.
    void copyTo(int32_t to) {
        // A fragment said in place of a phrase in the middle of its clause: what followed that
        // phrase follows the fragment, and a closing "instead" goes.
        if (pending_ && pending_->at <= to && pending_->at >= copied_) {
            const Pending pending = *pending_;
            pending_.reset();
            copySourceTo(pending.at);
            if (!pending.tail.isEmpty()) {
                out_.append(u' ');
                out_.append(pending.tail);
            }
            if (pending.endsSentence) endSentenceHere();
            copied_ = std::max(copied_, pending.resume);
        }
        copySourceTo(to);
    }

    void copySourceTo(int32_t to) {
        while (copied_ < to) {
            while (nextEnd_ < spokenEnds_.size() && spokenEnds_[nextEnd_].end <= copied_) ++nextEnd_;
            const bool endInside = nextEnd_ < spokenEnds_.size() && spokenEnds_[nextEnd_].end <= to;
            const int32_t end = endInside ? spokenEnds_[nextEnd_].end : to;
            append(copied_, end);
            if (endInside) pushSentenceStart(out_.length());
            copied_ = end;
        }
    }

    // Where a take-back would begin: the start of the sentence being spoken, or of the one before
    // when the phrase opens its sentence. None with no words.
    std::optional<int32_t> takeBackStart(bool& opensSentence) const {
        const int32_t current = starts_.back();
        if (hasWord(out_, current, out_.length())) return current;
        if (starts_.size() < 2 || !hasWord(out_, starts_[starts_.size() - 2], current)) return std::nullopt;
        opensSentence = true;
        return starts_[starts_.size() - 2];
    }

    // The word of the edited text that ends at `end`, when only spaces and tabs come between, and
    // where it starts.
    std::string wordEndingAt(int32_t end, int32_t& start) const {
        while (end > 0 && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
        start = end;
        while (start > 0) {
            const int32_t prev = out_.moveIndex32(start, -1);
            const UChar32 c = out_.char32At(prev);
            if (!isLetterOrDigit(c) && !(isApostrophe(c) && start < end && prev > 0 &&
                                         isLetterOrDigit(out_.char32At(out_.moveIndex32(prev, -1)))))
                break;
            start = prev;
        }
        return text::toUtf8(text::lowercased(icu::UnicodeString(out_, start, end - start)));
    }

    PhraseSurroundings surroundings(Range match, std::size_t last, std::optional<int32_t> takeBackFrom) const {
        PhraseSurroundings around;
        int32_t start = 0;
        around.wordBefore = wordEndingAt(out_.length(), start);
        if (!around.wordBefore.empty()) around.secondWordBefore = wordEndingAt(start, start);
        around.objectBefore = (isOneOf(around.wordBefore, kObjectPronouns) &&
                               text::isVerb(around.secondWordBefore, english_) &&
                               !text::isAuxiliary(around.secondWordBefore) &&
                               !isOneOf(around.secondWordBefore, kVerbsBeforeADoer)) ||
                              (isOneOf(around.wordBefore, kGovernedPronouns) &&
                               isOneOf(around.secondWordBefore, kPrepositions));
        if (takeBackFrom) {
            // The sentence's last words, read backwards; a run of marks counts within a bound.
            int32_t i = out_.length();
            int32_t budget = 4096;
            while (i > *takeBackFrom && budget-- > 0) {
                const int32_t prev = out_.moveIndex32(i, -1);
                if (!isLetterOrDigit(out_.char32At(prev))) {
                    i = prev;
                    continue;
                }
                if (around.sentence.size() == PhraseSurroundings::kSentenceWordsKept) break;
                int32_t wordStart = i;
                while (wordStart > *takeBackFrom && (isLetterOrDigit(out_.char32At(out_.moveIndex32(wordStart, -1))) ||
                                                     isApostrophe(out_.char32At(out_.moveIndex32(wordStart, -1)))))
                    wordStart = out_.moveIndex32(wordStart, -1);
                around.sentence.push_back(
                    text::toUtf8(text::lowercased(icu::UnicodeString(out_, wordStart, i - wordStart))));
                i = wordStart;
            }
            around.wholeSentence = i <= *takeBackFrom;
            std::reverse(around.sentence.begin(), around.sentence.end());
        }
        int32_t p = match.end;
        while (p < source_.length() && text::isSpaceOrTab(source_.charAt(p))) ++p;
        if (onlyBlanksFrom(p)) {
            around.next = Next::nothing;
            return around;
        }
        const UChar32 c = source_.char32At(p);
        if (c == '\n' || c == '\r' || isTerminator(c)) {
            around.next = Next::sentenceEnd;
            return around;
        }
        if (isClauseMark(c)) {
            around.next = Next::clauseMark;
            return around;
        }
        around.next = Next::words;
        const auto first = wordRightAfter(last);
        if (!first) return around;  // another mark, a bracket: nothing to read
        if (phraseAt(*first)) {
            around.next = Next::command;
            return around;
        }
        if (const auto mark = spokenMarkAt(*first)) {
            around.next = mark->second ? Next::sentenceEnd : Next::clauseMark;
            return around;
        }
        for (std::optional<std::size_t> w = first; w && around.after.size() < 3; w = wordRightAfter(*w)) {
            around.after.push_back(words_[*w].lower);
            around.endsAfter.push_back(clauseEndsAfter(*w));
            if (around.endsAfter.back()) break;
        }
        return around;
    }

    bool onlyBlanksFrom(int32_t p) const {
        for (; p < source_.length(); ++p)
            if (!text::isWhitespaceOrNewline(source_.charAt(p))) return false;
        return true;
    }

    // Past a mark typed or said with a take-back phrase.
    int32_t pastMarkSaidWith(Range match, std::size_t last) const {
        if (match.end < source_.length()) {
            const UChar c = source_.charAt(match.end);
            if (isTerminator(c) || isClauseMark(c)) return match.end + 1;
        }
        const auto next = wordRightAfter(last);
        if (!next) return match.end;
        const auto mark = spokenMarkAt(*next);
        return mark ? words_[mark->first].end : match.end;
    }

    bool apply(const VoiceCommand& command, Range match, std::size_t last) {
        switch (command.kind()) {
            case Kind::scratchThat: return takeBack(command, match, last);
            case Kind::allCaps:
            case Kind::lowercase: {
                if (!readsAsCommand(command, surroundings(match, last, std::nullopt))) return false;
                // The phrase goes with its own mark ("All caps."), and with the spaces after it
                // where nothing stands before it.
                int32_t end = match.end;
                if (end < source_.length() &&
                    (isTerminator(source_.charAt(end)) || source_.charAt(end) == ',' || source_.charAt(end) == ':'))
                    ++end;
                if (out_.isEmpty() || text::isWhitespaceOrNewline(out_.char32At(out_.length() - 1)))
                    while (end < source_.length() && text::isSpaceOrTab(source_.charAt(end))) ++end;
                copied_ = end;
                caseUpper_ = command.kind() == Kind::allCaps;
                return true;
            }
            case Kind::numberedItem:
            case Kind::newLine:
            case Kind::newParagraph:
            case Kind::bulletItem: break;
        }
        if (!readsAsCommand(command, surroundings(match, last, std::nullopt))) return false;
        copied_ = match.end;
        dropEmptyListItem();
        switch (command.kind()) {
            case Kind::newLine: lineBreak(1); break;
            case Kind::newParagraph: lineBreak(2); break;
            case Kind::numberedItem: out_.append(text::fromUtf8("\n" + std::to_string(command.number()) + ". ")); break;
            case Kind::bulletItem: out_.append(icu::UnicodeString(u"\n- ")); break;
            default: break;
        }
        pushSentenceStart(out_.length());
        return true;
    }

    // Whether only a list marker ("- ", "3. ") stands between the line's start and `at`.
    bool followsListMarker(int32_t at) const {
        while (at > 0 && text::isSpaceOrTab(out_.charAt(at - 1))) --at;
        if (at == 0) return false;
        if (out_.charAt(at - 1) == '-') {
            --at;
        } else if (out_.charAt(at - 1) == '.') {
            const int32_t digitsEnd = --at;
            while (at > 0 && u_isdigit(out_.charAt(at - 1))) --at;
            if (at == digitsEnd) return false;
        } else {
            return false;
        }
        return at > 0 && out_.charAt(at - 1) == '\n';
    }

    // Cuts the edited text back to `at`, with the sentence starts past it.
    void truncateTo(int32_t at) {
        out_.truncate(at);
        while (starts_.size() > 1 && starts_.back() > at) starts_.pop_back();
    }

    // A list marker left with nothing after it (its item taken back, or a second marker said at
    // once) gives way to the line or item said next.
    void dropEmptyListItem() {
        int32_t end = out_.length();
        while (end > 0 && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
        int32_t marker = end;
        if (marker > 0 && out_.charAt(marker - 1) == '-') {
            --marker;
        } else if (marker > 0 && out_.charAt(marker - 1) == '.') {
            --marker;
            const int32_t digitsEnd = marker;
            while (marker > 0 && u_isdigit(out_.charAt(marker - 1))) --marker;
            if (marker == digitsEnd) return;
        } else {
            return;
        }
        if (marker > 0 && out_.charAt(marker - 1) == '\n') truncateTo(marker - 1);
    }

    // A break that meets one already there makes one break, of at most one empty line.
    void lineBreak(int newlines) {
        int32_t end = out_.length();
        while (end > 0 && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
        int there = 0;
        while (there < end && out_.charAt(end - 1 - there) == '\n') ++there;
        if (there > 0) {
            truncateTo(end);
            newlines = std::max(0, std::min(2, there + newlines) - there);
        }
        for (int k = 0; k < newlines; ++k) out_.append(u'\n');
        lineBreaks_ = true;
    }

    bool takeBack(const VoiceCommand& command, Range match, std::size_t last) {
        bool opensSentence = false;
        const std::optional<int32_t> from = takeBackStart(opensSentence);
        const int32_t end = pastMarkSaidWith(match, last);
        PhraseSurroundings around = surroundings(match, last, from);
        around.opensSentence = opensSentence;
        around.nothingBefore = !from;
        around.listItem = from && followsListMarker(*from);
        if (!from) {
            // Nothing before it to take back: dropped where what follows starts afresh ("scratch
            // that, send it Monday") or where it says again the take-back just made ("buy milk
            // scratch that scratch that buy bread"), words of it elsewhere ("scratch that off the
            // list").
            around.repeatsTakeBack = repeatsTakeBack(match);
            if (!readsAsCommand(command, around)) return false;
            copied_ = takenBackTo_ = end;
            return true;
        }
        // Only the part the speaker changes said after it: a fragment for a phrase of the clause.
        std::optional<FragmentPlan> fragment;
        if (!opensSentence && end == match.end && around.next == Next::words) fragment = fragmentAfter(*from, last);
        around.fragmentReplaces = fragment && fragment->reach.replaces();
        around.fragmentFollows = fragment && (fragment->reach.replaces() || fragment->reach.namesAKind);
        if (!readsAsCommand(command, around)) return false;
        if (fragment) {
            applyFragment(*fragment);
            return true;
        }
        // "just" and words the reader cannot place in the sentence ("buy apples and pears scratch
        // that just opposed"): what they keep cannot be told, so only the command goes.
        if (!opensSentence && keepsOneUnplaced(last)) {
            copied_ = takenBackTo_ = end;
            return true;
        }
        if (opensSentence) {
            truncateTo(*from);
        } else {
            // What it takes back cannot be told (text/Clauses.h): it reaches back as far as the
            // latest sentence end the reader finds. With none, every word said stays but the
            // command: pasting it would leave the speaker to delete it by hand, and guessing a reach
            // could lose words they kept.
            if (const auto subject = subjectBrokenOff(*from, end)) {
                truncateTo(*subject);
                copied_ = takenBackTo_ = end;
                return true;
            }
            auto reach = clauseReach(*from, end);
            if (!reach) reach = pastLatestSentenceEnd(*from);
            if (!reach) {
                copied_ = takenBackTo_ = end;
                return true;
            }
            // A verb phrase said in place of the first of two: the second stays after it.
            icu::UnicodeString kept;
            const std::vector<std::string> saidOn = wordsSaidFrom(end, kFragmentWordsRead);
            const bool keptSaidAgain =
                reach->reach.saidTo < saidOn.size() &&
                std::any_of(saidOn.begin() + static_cast<std::ptrdiff_t>(reach->reach.saidTo), saidOn.end(),
                            [&](const std::string& w) { return text::isFormOf(w, reach->reach.keptVerb); });
            if (const std::size_t keptFrom = reach->reach.keptFrom; !keptSaidAgain &&
                keptFrom > reach->reach.from && keptFrom < reach->wordStarts.size() && reach->reach.saidTo > 0) {
                kept = icu::UnicodeString(out_, reach->wordStarts[keptFrom]);
                int32_t keptEnd = kept.length();
                while (keptEnd > 0 && text::isWhitespaceOrNewline(kept.charAt(keptEnd - 1))) --keptEnd;
                kept.truncate(keptEnd);
            }
            takeBackClause(*from, *reach);
            // A sentence end said with the phrase ("delete that. the rent is due") ends what stays.
            if (!out_.isEmpty() && out_.length() > *from && endsSentenceWithPhrase(match, last)) endSentenceHere();
            copied_ = takenBackTo_ = saidWordStart(end, reach->reach.saidSkipped);
            if (!kept.isEmpty())
                if (const auto at = saidWordEnd(end, reach->reach.saidTo - 1)) pending_ = Pending{*at, std::move(kept), *at};
            return true;
        }
        copied_ = takenBackTo_ = end;
        return true;
    }

    // Where a subject begun after "and", "but" or "or" and broken off before its verb starts, when the
    // words said after the take-back open a clause with a subject of their own ("the early shift and
    // helen scratch that yusuf has the late shift", "in stock and the navy one scratch that the brown
    // one is on sale"): that clause is said in its place, the joiner stays. None where the sentence
    // does not end so.
    std::optional<int32_t> subjectBrokenOff(int32_t sentenceStart, int32_t phraseEnd) const {
        static constexpr std::string_view kJoiners[] = {"and", "but", "or"};
        // A thing named with its article may hold a few words before its verb ("the bathroom tap").
        static constexpr std::size_t kSubjectWords = 4;
        // Said between a subject and its verb: "the bathroom tap still drips".
        static constexpr std::string_view kAdverbs[] = {"still", "also", "now", "already", "just", "really"};
        const std::vector<std::string> said = wordsSaidFrom(phraseEnd, kSubjectWords + 2);
        const auto adverb = [](std::string_view w) {
            return std::find(std::begin(kAdverbs), std::end(kAdverbs), w) != std::end(kAdverbs);
        };
        // The new subject: a name, or a thing with its article ("yusuf", "the director", "the brown one").
        const bool article = !said.empty() && text::opensNounPhrase(said[0]);
        const std::size_t first = article ? 1 : 0;
        std::size_t end = first;
        while (end < said.size() && end - first < kSubjectWords - 1 && !text::isAuxiliary(said[end]) &&
               !adverb(said[end]) && (end == first || !text::isTensedVerb(said[end], english_)))
            ++end;
        const std::size_t verb = end < said.size() && adverb(said[end]) ? end + 1 : end;
        if (end == first || verb >= said.size() || (!article && end != 1)) return std::nullopt;
        if (!text::isAuxiliary(said[verb]) && !text::isTensedVerb(said[verb], english_)) return std::nullopt;
        for (std::size_t j = first; j < end; ++j) {
            const std::string& part = said[j];
            // "one" ends a thing named by what it is like ("the brown one"); a name said bare is no word
            // the lexicon has as a verb, while after an article a word is the thing's.
            const bool closingOne = part == "one" && j + 1 == end && j > first;
            if ((text::isFunctionWord(part) && !closingOne) || text::holdsVerb(part) ||
                (!article && text::mayBeVerb(part, english_)))
                return std::nullopt;
        }
        const SentenceWords sentence = sentenceWords(sentenceStart);
        const std::size_t n = sentence.words.size();
        for (std::size_t k = n; k-- > 0 && n - k <= kSubjectWords;) {
            const std::string& w = sentence.words[k].word;
            if (sentence.words[k].markBefore) return std::nullopt;
            if (k > 0 && std::find(std::begin(kJoiners), std::end(kJoiners), sentence.words[k - 1].word) != std::end(kJoiners) &&
                (k + 1 == n || text::opensNounPhrase(w))) {
                // Each word of the subject names someone or something: no verb, no word of a phrase.
                // After its article a word may spell a bare verb too ("the kitchen tap"), never a
                // tensed one ("the kids left" is a clause).
                for (std::size_t j = k; j < n; ++j) {
                    const std::string& part = sentence.words[j].word;
                    const bool closingOne = part == "one" && j + 1 == n && j > k + 1;
                    const bool verb = j > k && text::opensNounPhrase(w) ? text::isTensedVerb(part, english_)
                                                                        : text::isVerb(part, english_);
                    if ((j > k && text::isFunctionWord(part) && !closingOne) || text::isAuxiliary(part) ||
                        text::holdsVerb(part) || verb)
                        return std::nullopt;
                }
                if (k + 1 == n && text::isFunctionWord(w)) return std::nullopt;
                return sentence.starts[k];
            }
            if (text::isFunctionWord(w) && !text::opensNounPhrase(w) && !(w == "one" && k + 1 == n))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Whether "just" or "only" follows the take-back with a word no instruction opens with.
    bool keepsOneUnplaced(std::size_t last) const {
        const auto first = wordRightAfter(last);
        if (!first || (words_[*first].lower != "just" && words_[*first].lower != "only")) return false;
        const auto next = wordRightAfter(*first);
        if (!next || phraseAt(*next) || spokenMarkAt(*next)) return false;
        const std::string& word = words_[*next].lower;
        return !text::isFunctionWord(word) && (!text::mayBeVerb(word, english_) || text::isTensedVerb(word, english_));
    }

    // Whether the mark typed or said right after a take-back phrase ends a sentence.
    bool endsSentenceWithPhrase(Range match, std::size_t last) const {
        if (match.end < source_.length() && isTerminator(source_.charAt(match.end))) return true;
        const auto next = wordRightAfter(last);
        if (!next) return false;
        const auto mark = spokenMarkAt(*next);
        return mark && mark->second;
    }

    // What a take-back removes, with where each word of the sentence starts in the edited text.
    struct ClauseReach {
        std::vector<int32_t> wordStarts;
        text::TakeBackReach reach;
    };

    // The words of the edited text's sentence from `sentenceStart`, as far back as a clause is read.
    struct SentenceWords {
        std::vector<int32_t> starts;
        std::vector<text::DictatedWord> words;
        std::vector<bool> capitalised;  // written with a capital where no sentence begins: a name
    };

    SentenceWords sentenceWords(int32_t sentenceStart) const {
        SentenceWords sentence;
        for (int32_t i = out_.length(); i > sentenceStart && sentence.words.size() < kClauseWordsRead;) {
            int32_t start = 0;
            std::string word = wordEndingAt(i, start);
            if (start < sentenceStart) break;  // a spoken sentence end bounds the sentence right after it
            if (word.empty()) {
                i = out_.moveIndex32(i, -1);
                continue;
            }
            sentence.words.push_back({std::move(word), false});
            sentence.starts.push_back(start);
            i = start;
        }
        std::reverse(sentence.words.begin(), sentence.words.end());
        std::reverse(sentence.starts.begin(), sentence.starts.end());
        for (std::size_t k = 1; k < sentence.words.size(); ++k)
            sentence.words[k].markBefore = markBetween(sentence.starts[k - 1], sentence.starts[k]);
        sentence.capitalised.resize(sentence.words.size(), false);
        for (std::size_t k = 1; k < sentence.words.size(); ++k)
            sentence.capitalised[k] = u_isupper(out_.char32At(sentence.starts[k])) != 0 && sentence.words[k].word != "i" &&
                                      !sentence.words[k].markBefore;
        return sentence;
    }

    // With no sentence end said, the sentence reaches back to the start of the dictation: what
    // the take-back removes is the clause the words after it say again, or else the last clause
    // (see text/Clauses.h).
    std::optional<ClauseReach> clauseReach(int32_t sentenceStart, int32_t phraseEnd) const {
        SentenceWords sentence = sentenceWords(sentenceStart);
        const auto reach = text::takeBackReach(sentence.words, wordsSaidFrom(phraseEnd), english_);
        if (!reach) return std::nullopt;
        return ClauseReach{std::move(sentence.starts), *reach};
    }

    // The last sentence the reader finds in the sentence from `sentenceStart`, which the recognizer
    // wrote with no end; none where it finds one only.
    std::optional<ClauseReach> pastLatestSentenceEnd(int32_t sentenceStart) const {
        SentenceWords sentence = sentenceWords(sentenceStart);
        const std::vector<text::ClauseStart> starts = text::clauseStarts(sentence.words, english_);
        for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
            if (start->word == 0) break;
            if (start->kind == text::ClauseStart::Kind::subject || start->kind == text::ClauseStart::Kind::instruction)
                return ClauseReach{std::move(sentence.starts), text::TakeBackReach{start->word, false, true}};
        }
        return std::nullopt;
    }

    // Where the `index`th word said after a take-back phrase ends; none where fewer were said.
    std::optional<int32_t> saidWordEnd(int32_t phraseEnd, std::size_t index) const {
        const auto first =
            std::find_if(words_.begin(), words_.end(), [&](const Word& w) { return w.start >= phraseEnd; });
        if (first == words_.end()) return std::nullopt;
        std::optional<std::size_t> w = static_cast<std::size_t>(first - words_.begin());
        for (std::size_t k = 0; k < index && w; ++k) w = wordRightAfter(*w);
        if (!w) return std::nullopt;
        return words_[*w].end;
    }

    // Where the `skipped`th word said after a take-back phrase begins; `phraseEnd` for none.
    int32_t saidWordStart(int32_t phraseEnd, std::size_t skipped) const {
        if (skipped == 0) return phraseEnd;
        const auto first =
            std::find_if(words_.begin(), words_.end(), [&](const Word& w) { return w.start >= phraseEnd; });
        if (first == words_.end()) return phraseEnd;
        std::optional<std::size_t> w = static_cast<std::size_t>(first - words_.begin());
        // Every word said skipped: copying goes on past the last of them.
        for (std::size_t k = 0; k < skipped && w; ++k) {
            const auto next = wordRightAfter(*w);
            if (!next && k + 1 == skipped) return words_[*w].end;
            w = next;
        }
        return w ? words_[*w].start : phraseEnd;
    }

    // A fragment said after a take-back, the phrase it replaces, and the source words it is said in.
    struct FragmentPlan {
        SentenceWords sentence;
        std::vector<std::size_t> said;  // indices into `words_`
        text::FragmentReach reach;
        bool clauseFollows = false;     // the said words after the fragment make a clause of their own
    };

    std::optional<FragmentPlan> fragmentAfter(int32_t sentenceStart, std::size_t last) const {
        FragmentPlan plan;
        std::vector<std::string> said;
        for (std::optional<std::size_t> w = wordRightAfter(last); w && said.size() < kFragmentWordsRead;
             w = wordRightAfter(*w)) {
            if (phraseAt(*w) || spokenMarkAt(*w)) break;
            said.push_back(words_[*w].lower);
            plan.said.push_back(*w);
        }
        if (said.empty()) return std::nullopt;
        plan.sentence = sentenceWords(sentenceStart);
        const bool saidCapitalised = u_isupper(source_.char32At(words_[plan.said.front()].start)) != 0 &&
                                     words_[plan.said.front()].lower != "i";
        auto reach = text::fragmentReach(plan.sentence.words, plan.sentence.capitalised, said, saidCapitalised, english_);
        if (!reach) {
            // The fragment, then a clause of its own ("at three we can walk over together"): the
            // fragment replaces a phrase of its kind, and the clause is a sentence after it.
            const auto clause = clauseAfterFragment(said);
            if (!clause) return std::nullopt;
            said.resize(*clause);
            reach = text::fragmentReach(plan.sentence.words, plan.sentence.capitalised, said, saidCapitalised, english_);
            if (!reach || !reach->replaces() || reach->saidResume > *clause) return std::nullopt;
            plan.said.resize(*clause);
            plan.clauseFollows = true;
        }
        plan.reach = *reach;
        return plan;
    }

    // Where a person who is only ever a subject opens a clause after the first said words, which
    // hold no verb: "we" of "at three we can walk over together", "can" of "at nine can you ...". A thing named with its article
    // opens one too where the phrase before it is whole, a day or a time ("on wednesday the
    // forecast says ..."): after a preposition or a thing it may belong to the fragment.
    std::optional<std::size_t> clauseAfterFragment(const std::vector<std::string>& said) const {
        static constexpr std::string_view kSubjects[] = {"i", "we", "you", "he", "she", "they"};
        static constexpr std::string_view kArticles[] = {"the", "my", "our", "your", "his", "her", "their"};
        for (std::size_t j = 1; j + 1 < said.size(); ++j) {
            // Right after an article a word is the thing's noun, whatever verb it spells ("the glasses").
            const bool noun = j >= 2 && text::opensNounPhrase(said[j - 2]) && !text::isAuxiliary(said[j - 1]);
            if ((!noun && text::isVerb(said[j - 1], english_)) || text::holdsVerb(said[j - 1])) return std::nullopt;
            const bool person = std::find(std::begin(kSubjects), std::end(kSubjects), said[j]) != std::end(kSubjects);
            const bool article = std::find(std::begin(kArticles), std::end(kArticles), said[j]) != std::end(kArticles);
            const bool thing = article && text::isCalendarWord(said[j - 1]);
            // "can you leave the light on": an auxiliary before a person asks a question of its own.
            if (text::isAuxiliary(said[j]) &&
                std::find(std::begin(kSubjects), std::end(kSubjects), said[j + 1]) != std::end(kSubjects))
                return j;
            // "it" or a thing named after a word of content, then an auxiliary ("just the glasses | the
            // charger is in my bag", "only the boots | it will be sunny"): a subject and its verb, which
            // no thing said after the fragment's own ever is.
            const bool closesThing = !text::isFunctionWord(said[j - 1]) && !text::isCalendarWord(said[j - 1]);
            if (closesThing && said[j] == "it" && text::isAuxiliary(said[j + 1])) return j;
            if (closesThing && article) {
                std::size_t verb = j + 1;
                while (verb < said.size() && verb - j <= 3 && !text::isFunctionWord(said[verb]) &&
                       !text::isAuxiliary(said[verb]) && !text::isVerb(said[verb], english_))
                    ++verb;
                // A verb of its own tense needs its own thing after it: "the legal team wants her", not
                // "the cafe the kids loved", which tells which cafe.
                const std::string_view next = verb + 1 < said.size() ? std::string_view(said[verb + 1]) : "";
                const bool object = !next.empty() && (text::opensNounPhrase(next) ||
                                                      (!text::isFunctionWord(next) && !text::isCalendarWord(next)));
                if (verb > j + 1 && verb < said.size() &&
                    (text::isAuxiliary(said[verb]) || (text::isTensedVerb(said[verb], english_) && object)))
                    return j;
            }
            // A name said bare after a day or a time, then its verb ("on wednesday | tom has a
            // dentist appointment"): the day's phrase is whole, so the name opens a clause.
            if (text::isCalendarWord(said[j - 1]) && !text::isCalendarWord(said[j]) && !text::isFunctionWord(said[j]) &&
                !text::isVerb(said[j], english_) && text::isAuxiliary(said[j + 1]))
                return j;
            if (!person && !thing) continue;
            // "the forecast says": a noun that is also a verb, then the tensed verb of its clause.
            if (thing && j + 2 < said.size() && text::isVerb(said[j + 1], english_) &&
                (text::isTensedVerb(said[j + 2], english_) || text::isAuxiliary(said[j + 2])))
                return j;
            if (text::makesClause(std::vector<std::string>(said.begin() + static_cast<std::ptrdiff_t>(j), said.end()),
                                  english_))
                return j;
        }
        return std::nullopt;
    }

    // The phrase the fragment stands for goes, and the fragment is copied in its place; with no
    // phrase of its kind, only the command goes.
    void applyFragment(const FragmentPlan& plan) {
        const text::FragmentReach& reach = plan.reach;
        if (!reach.replaces()) {
            if (reach.clauseOfItsOwn) {
                endSentenceHere();
                out_.append(u' ');
            }
            copied_ = takenBackTo_ = words_[plan.said.front()].start;
            return;
        }
        const auto& starts = plan.sentence.starts;
        icu::UnicodeString tail;
        if (!reach.restOfClause && reach.to < starts.size()) {
            tail = icu::UnicodeString(out_, starts[reach.to]);
            int32_t end = tail.length();
            while (end > 0 && text::isWhitespaceOrNewline(tail.charAt(end - 1))) --end;
            tail.truncate(end);
        }
        truncateTo(starts[reach.from]);
        copied_ = takenBackTo_ = words_[plan.said[reach.saidFrom]].start;
        const int32_t fragmentEnd = words_[plan.said[reach.saidTo - 1]].end;
        const int32_t resume = reach.saidResume > reach.saidTo ? words_[plan.said[reach.saidResume - 1]].end : fragmentEnd;
        if (!tail.isEmpty() || resume > fragmentEnd || plan.clauseFollows)
            pending_ = Pending{fragmentEnd, std::move(tail), resume, plan.clauseFollows};
    }

    void takeBackClause(int32_t sentenceStart, const ClauseReach& clause) {
        const std::vector<int32_t>& wordStarts = clause.wordStarts;
        const text::TakeBackReach& reach = clause.reach;
        // The first clause, or one that began before what was read: the whole sentence goes.
        if (reach.from == 0) {
            truncateTo(sentenceStart);
            return;
        }
        // Past the last word: nothing goes but a mark said before the take-back, and the words
        // said after add to the clause ("send the file, scratch that send it to maria").
        if (reach.from >= wordStarts.size()) {
            int32_t end = out_.length();
            while (end > sentenceStart && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
            if (end > sentenceStart && (isClauseMark(out_.charAt(end - 1)) || isDash(out_.charAt(end - 1)))) {
                --end;
                while (end > sentenceStart && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
                truncateTo(end);
                out_.append(u' ');
            }
            // The said words stand beside the clause as a sentence of their own ("call anna. email her").
            if (reach.endSentence) endSentenceHere();
            return;
        }
        int32_t cut = wordStarts[reach.from];
        if (reach.markToo) {
            while (cut > sentenceStart && text::isSpaceOrTab(out_.charAt(cut - 1))) --cut;
            if (cut > sentenceStart &&
                (isClauseMark(out_.charAt(cut - 1)) || isDash(out_.charAt(cut - 1)) || out_.charAt(cut - 1) == '-'))
                --cut;
        }
        truncateTo(cut);
        if (reach.endSentence) endSentenceHere();
    }

    // What stays before a taken-back instruction is a sentence of its own: it gets its end.
    void endSentenceHere() {
        int32_t end = out_.length();
        while (end > 0 && text::isSpaceOrTab(out_.charAt(end - 1))) --end;
        if (end == 0 || !isLetterOrDigit(out_.char32At(out_.moveIndex32(end, -1)))) return;
        truncateTo(end);
        out_.append(u'.');
        pushSentenceStart(out_.length());
    }

    // Whether a clause mark stands in the edited text between the word starting at `from` and the
    // word starting at `to`: a comma, semicolon, colon or dash.
    bool markBetween(int32_t from, int32_t to) const {
        for (int32_t k = from; k < to; ++k) {
            const UChar c = out_.charAt(k);
            if (isClauseMark(c) || isDash(c)) return true;
            // A hyphen with a blank beside it is a dash; inside a word ("follow-up") it joins.
            if (c == '-' && k > from && k + 1 < to &&
                (text::isSpaceOrTab(out_.charAt(k - 1)) || text::isSpaceOrTab(out_.charAt(k + 1))))
                return true;
        }
        return false;
    }

    // The first words said after a take-back phrase (and the mark said with it), up to a mark,
    // a line break or another command.
    std::vector<std::string> wordsSaidFrom(int32_t phraseEnd, std::size_t most = kRestatementWordsRead) const {
        std::vector<std::string> said;
        const auto first =
            std::find_if(words_.begin(), words_.end(), [&](const Word& w) { return w.start >= phraseEnd; });
        if (first == words_.end()) return said;
        int32_t p = phraseEnd;
        while (p < first->start && text::isSpaceOrTab(source_.charAt(p))) ++p;
        if (p < first->start && !isClauseMark(source_.charAt(p))) return said;
        for (std::optional<std::size_t> w = static_cast<std::size_t>(first - words_.begin());
             w && said.size() < most; w = wordRightAfter(*w)) {
            if (phraseAt(*w)) break;
            said.push_back(words_[*w].lower);
        }
        return said;
    }

    // Whether only blanks and marks stand between the take-back just made and `match`.
    bool repeatsTakeBack(Range match) const {
        if (takenBackTo_ < 0 || takenBackTo_ > match.start) return false;
        for (int32_t p = takenBackTo_; p < match.start; ++p)
            if (const UChar32 c = source_.charAt(p); !text::isWhitespaceOrNewline(c) && !isClauseMark(c) && !isTerminator(c))
                return false;
        return true;
    }

    const icu::UnicodeString& source_;
    const std::vector<Word> words_;
    const std::vector<Range> spokenEnds_;
    const text::EnglishSources& english_;
    std::size_t nextEnd_ = 0;
    int32_t copied_ = 0;
    icu::UnicodeString out_;
    std::vector<int32_t> starts_{0};  // where the sentences of `out_` begin
    std::optional<bool> caseUpper_;   // a case change waiting for the rest of its sentence
    bool lineBreaks_ = false;
    int32_t takenBackTo_ = -1;  // where the last take-back's phrase ended in the source
    struct Pending {
        int32_t at;                // where in the source the fragment ends
        icu::UnicodeString tail;   // the words that followed the phrase it replaced
        int32_t resume;            // where copying goes on past it
        bool endsSentence = false;  // a clause of its own follows the fragment
    };
    std::optional<Pending> pending_;
    VoiceCommandResult result_;
};

// The dictated sentence ends of `text` (see VoiceCommand::SpokenSentenceEnds), as UTF-16 ranges.
std::vector<Range> spokenEndsIn(const icu::UnicodeString& text, std::string_view utf8,
                                const VoiceCommand::SpokenSentenceEnds& find) {
    std::vector<Range> ends;
    if (!find) return ends;
    // One pass over the text turns the byte offsets, which come in order, into UTF-16 ones.
    std::size_t byte = 0;
    int32_t unit = 0;
    const auto advanceTo = [&](std::size_t target) {
        while (byte < target && unit < text.length()) {
            const UChar32 c = text.char32At(unit);
            byte += U8_LENGTH(c);
            unit = text.moveIndex32(unit, 1);
        }
        return unit;
    };
    for (const auto& [start, end] : find(utf8)) {
        if (start >= end || end > utf8.size() || start < byte) continue;
        const int32_t s = advanceTo(start);
        ends.push_back({s, advanceTo(end)});
    }
    return ends;
}

}  // namespace voice_command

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
    if (n >= 1 && n <= 20) return std::string(voice_command::kNumberWords[static_cast<std::size_t>(n - 1)]);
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

std::vector<std::string> VoiceCommand::spokenPhrases() {
    std::vector<std::string> phrases;
    for (const auto& entry : phraseTable()) phrases.push_back(entry.phrase);
    return phrases;
}

std::vector<VoiceCommandPhrase> VoiceCommand::sortPhrasesLongestFirst(std::vector<VoiceCommandPhrase> phrases) {
    std::stable_sort(phrases.begin(), phrases.end(), [](const VoiceCommandPhrase& a, const VoiceCommandPhrase& b) {
        return a.phrase.size() > b.phrase.size();
    });
    return phrases;
}

VoiceCommandResult VoiceCommand::applyCommands(std::string_view transcript, const SpokenSentenceEnds& spokenEnds,
                                               const text::EnglishSources& english) {
    if (transcript.empty()) return {};
    const icu::UnicodeString text = text::fromUtf8(transcript);
    return voice_command::Editor(text, voice_command::spokenEndsIn(text, transcript, spokenEnds), english).run();
}

}  // namespace vantrel
