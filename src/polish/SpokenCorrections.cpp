#include "polish/SpokenCorrections.h"

#include "polish/CalendarWords.h"
#include "polish/CorrectionCueWords.h"
#include "polish/PatternRule.h"
#include "polish/SpeechArtifactTables.h"
#include "polish/StageWords.h"
#include "text/Clauses.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::speech_artifacts {
namespace {

namespace sw = stage_words;

// A word of the text, lower-cased, with where it stands.
struct SpokenWord {
    int32_t start;
    int32_t end;
    icu::UnicodeString lower;
    bool capitalised;
    bool verb;  // reads as a verb on its own (text/Clauses.h)
};
using Words = std::vector<SpokenWord>;

// Far enough back for a phone number said digit by digit, or a phrase said again in full.
constexpr int kWordsReadAroundCue = 40;

bool isValueCharacter(const icu::UnicodeString& text, int32_t i) {
    const UChar32 c = text.char32At(i);
    if (sw::isWordCharacter(c) || c == u'\'' || c == u'$' || c == u'%' || c == 0x20AC || c == 0x00A3) return true;
    // "30.20", "3:30", "1,200": a mark between digits is part of the number.
    return (c == u'.' || c == u',' || c == u':') && i > 0 && i + 1 < text.length() && u_isdigit(text.char32At(i - 1)) &&
           u_isdigit(text.char32At(i + 1));
}

// Up to `count` words before `at` (nearest first) or after it, while only spaces and tabs lie
// between them: a mark or a line break ends the run. A written amount ("$30.20", "3:30", "50%") is
// one word.
Words valueWordsAround(const icu::UnicodeString& text, int32_t at, int count, bool forward,
                       const text::EnglishSources& english) {
    Words words;
    int32_t i = at;
    while (static_cast<int>(words.size()) < count) {
        int32_t start = i;
        int32_t end = i;
        if (forward) {
            while (i < text.length() && text::isSpaceOrTab(text.charAt(i))) ++i;
            start = i;
            while (i < text.length() && isValueCharacter(text, i)) ++i;
            end = i;
        } else {
            while (i > 0 && text::isSpaceOrTab(text.charAt(i - 1))) --i;
            end = i;
            while (i > 0 && isValueCharacter(text, i - 1)) --i;
            start = i;
        }
        if (start == end) break;
        icu::UnicodeString lower = text::lowercased(icu::UnicodeString(text, start, end - start));
        const bool verb = text::isVerb(text::toUtf8(lower), english);
        words.push_back({start, end, std::move(lower), u_isupper(text.char32At(start)) != 0, verb});
    }
    return words;
}

bool isAmount(const icu::UnicodeString& word) {
    if (isNumberWord(word)) return true;
    return word.length() > 1 && (word.charAt(0) == u'$' || word.charAt(0) == 0x20AC || word.charAt(0) == 0x00A3) &&
           u_isdigit(word.char32At(1));
}

bool isOrdinal(const icu::UnicodeString& word) {
    if (sw::isOneOf(word, kOrdinalWords)) return true;
    // "4th", "21st", "2nd", "3rd".
    if (word.length() < 3 || !u_isdigit(word.char32At(0))) return false;
    const icu::UnicodeString suffix(word, word.length() - 2);
    return suffix == u"st" || suffix == u"nd" || suffix == u"rd" || suffix == u"th";
}

enum class ValueKind { none, number, ordinal, day, month, timeOfDay, colour, name };

ValueKind valueKind(const SpokenWord& word, const icu::UnicodeString& text) {
    const std::string lower = text::toUtf8(word.lower);
    if (isOrdinal(word.lower)) return ValueKind::ordinal;
    if (isAmount(word.lower)) return ValueKind::number;
    if (calendar::isDayName(lower)) return ValueKind::day;
    if (calendar::isMonthName(lower)) return ValueKind::month;
    if (sw::isOneOf(word.lower, kTimesOfDay)) return ValueKind::timeOfDay;
    if (sw::isOneOf(word.lower, kColours)) return ValueKind::colour;
    // A name written with its capital ("Peter"), not a sentence's first word or "I".
    if (word.capitalised && word.lower != u"i" && !word.lower.startsWith(u"i'") && !sw::opensSentence(text, word.start))
        return ValueKind::name;
    return ValueKind::none;
}

bool endsWith(const icu::UnicodeString& word, const char16_t* tail) {
    return word.endsWith(icu::UnicodeString(tail));
}

// "it's", "we're", "don't", "let's": a subject or an auxiliary with its verb in one word.
bool holdsVerb(const icu::UnicodeString& word) { return text::holdsVerb(text::toUtf8(word)); }


// The verb at `i` of `words` (reading order): "am" after a number is the time ("nine am"), and a
// word after an article or a possessive is a noun ("my work phone", "a call").
bool isVerbAt(const Words& words, std::size_t i) {
    static constexpr std::string_view kNounDeterminers[] = {"the", "a",   "an",  "my",   "your",
                                                            "his", "its", "our", "their"};
    if (i > 0 && sw::isOneOf(words[i - 1].lower, kNounDeterminers)) return false;
    if (words[i].lower == u"am" && i > 0 && isAmount(words[i - 1].lower)) return false;
    // Right after a verb of content, a word is what it governs ("turn left", "go home"), not a
    // verb of its own; after an auxiliary it is the verb ("have left").
    if (i > 0 && words[i - 1].verb && !text::isAuxiliary(text::toUtf8(words[i - 1].lower)) &&
        !holdsVerb(words[i - 1].lower))
        return false;
    return words[i].verb;
}

bool isFunctionWord(const icu::UnicodeString& word) { return text::isFunctionWord(text::toUtf8(word)); }

// A word that says something of its own: what a restated phrase must share to be one.
bool isContentWord(const icu::UnicodeString& word) { return !isFunctionWord(word) && !holdsVerb(word); }

bool hasVerb(const Words& words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (isVerbAt(words, i)) return true;
    return false;
}

bool contains(const Words& words, const icu::UnicodeString& lower) {
    return std::any_of(words.begin(), words.end(), [&](const SpokenWord& w) { return w.lower == lower; });
}

// Whether the words make a clause of their own (see text/Clauses.h).
bool makesClause(const Words& words, const text::EnglishSources& english) {
    std::vector<std::string> said;
    for (const SpokenWord& w : words) said.push_back(text::toUtf8(w.lower));
    return text::makesClause(said, english);
}

// What a pairing does: text[start, end) becomes `replacement`, text[end, resume) stays as it is,
// and text[resume, skipTo) (the cue and what it said again) goes.
struct Edit {
    int32_t start;
    int32_t end;
    icu::UnicodeString replacement;
    int32_t resume;
    int32_t skipTo;
};

// The value said after the cue takes the place of everything from `from` through the cue.
Edit cutFrom(int32_t from, const Words& after) { return {from, from, {}, from, after[0].start}; }

// --- Amounts: a number with its words -------------------------------------------------------

enum class AmountPart { number, unit, joiner, other };

// `next` is the word that follows in reading order (null at the end).
AmountPart amountPart(const SpokenWord& word, const SpokenWord* next) {
    if (isAmount(word.lower)) return AmountPart::number;
    if (sw::isOneOf(word.lower, kAmountUnits)) return AmountPart::unit;
    if (sw::isOneOf(word.lower, kAmountJoiners)) return AmountPart::joiner;
    // "a dollar fifty", "a hundred": the article counts one.
    if ((word.lower == u"a" || word.lower == u"an") && next &&
        (sw::isOneOf(next->lower, kAmountUnits) || next->lower == u"hundred" || next->lower == u"thousand" ||
         next->lower == u"million" || next->lower == u"dozen"))
        return AmountPart::number;
    return AmountPart::other;
}

// The shape of an amount, each run of number words one "#", units in one spelling: "a dollar
// fifty" and "two dollars fifty" are both "# dollar #".
std::vector<icu::UnicodeString> amountShape(const Words& words, std::size_t from, std::size_t to) {
    std::vector<icu::UnicodeString> shape;
    for (std::size_t i = from; i < to; ++i) {
        const SpokenWord* next = i + 1 < words.size() ? &words[i + 1] : nullptr;
        // "two point five million" is one number: the decimal point joins its digits.
        if (words[i].lower == u"point" && !shape.empty() && shape.back() == u"#" && next && isAmount(next->lower))
            continue;
        switch (amountPart(words[i], next)) {
            case AmountPart::number:
                if (shape.empty() || shape.back() != u"#") shape.emplace_back(u"#");
                break;
            case AmountPart::unit: {
                icu::UnicodeString unit = words[i].lower;
                if (unit.length() > 3 && endsWith(unit, u"s")) unit.truncate(unit.length() - 1);
                shape.push_back(unit);
                break;
            }
            default: shape.push_back(words[i].lower);
        }
    }
    return shape;
}

// How many words from the start of `words` (reading order) make one amount; 0 when it opens with
// no number. Joiners count only between parts: "three to one", not "five to".
std::size_t amountLengthAtStart(const Words& words) {
    std::size_t n = 0;
    std::size_t last = 0;
    while (n < words.size()) {
        const AmountPart part = amountPart(words[n], n + 1 < words.size() ? &words[n + 1] : nullptr);
        if (part == AmountPart::other || (n == 0 && part != AmountPart::number)) break;
        ++n;
        if (part != AmountPart::joiner) last = n;
    }
    return last;
}

// "two point five": the five is the decimals of a value, never a value to replace on its own.
bool afterDecimalPoint(const Words& readBefore, std::size_t s, std::size_t tail) {
    return s >= tail + 2 && readBefore[s - 1].lower == u"point" && isAmount(readBefore[s - 2].lower);
}

// An amount said again in full replaces the one said before the cue, of the same shape: "ten
// dollars I mean twelve dollars", "three to one I mean four to one", a phone number by another.
// The unit may be said only with the correction ("four I mean five pm"), never only before it
// ("ten dollars I mean twelve" pairs nothing).
std::optional<int32_t> pairedAmountStart(const Words& readBefore, const Words& after, bool wholeAfter) {
    const std::size_t afterLength = amountLengthAtStart(after);
    if (afterLength == 0 || (wholeAfter && afterLength != after.size())) return std::nullopt;
    // "five works better": the value is the subject of a clause of its own.
    if (afterLength < after.size() && isVerbAt(after, afterLength)) return std::nullopt;
    const auto afterShape = amountShape(after, 0, afterLength);
    std::size_t tail = readBefore.size();
    while (tail > 0 && amountPart(readBefore[tail - 1], tail < readBefore.size() ? &readBefore[tail] : nullptr) !=
                           AmountPart::other)
        --tail;
    for (std::size_t s = tail; s < readBefore.size(); ++s) {
        const SpokenWord* next = s + 1 < readBefore.size() ? &readBefore[s + 1] : nullptr;
        if (amountPart(readBefore[s], next) != AmountPart::number) continue;
        if (s > tail && amountPart(readBefore[s - 1], &readBefore[s]) == AmountPart::number) continue;
        if (afterDecimalPoint(readBefore, s, tail)) continue;
        const auto beforeShape = amountShape(readBefore, s, readBefore.size());
        auto withoutUnit = afterShape;
        if (withoutUnit.size() > 1 && withoutUnit.back() != u"#") withoutUnit.pop_back();
        if (beforeShape == afterShape || (beforeShape.back() == u"#" && beforeShape == withoutUnit))
            return readBefore[s].start;
    }
    return std::nullopt;
}

// A value counted in one unit or thing, said again in that unit, replaces the whole value said
// before the cue, whatever its own shape: "two point five milligrams I mean three milligrams",
// "twenty boxes actually twenty five boxes", "twenty copies I mean thirty copies to the printer".
// The correction may go on into the rest of the sentence.
std::optional<int32_t> pairedCountedValue(const Words& readBefore, const Words& after) {
    std::size_t length = amountLengthAtStart(after);
    if (length == 0 || readBefore.size() < 2) return std::nullopt;
    const auto unitOf = [](const icu::UnicodeString& word) {
        icu::UnicodeString unit = word;
        if (unit.length() > 3 && endsWith(unit, u"s")) unit.truncate(unit.length() - 1);
        return unit;
    };
    if (amountPart(after[length - 1], nullptr) != AmountPart::unit) {
        // A thing counted: a plain word, not the verb of a clause the value opens.
        if (length == after.size() || !isContentWord(after[length].lower) || isVerbAt(after, length) ||
            isAmount(after[length].lower))
            return std::nullopt;
        ++length;
    }
    const icu::UnicodeString unit = unitOf(after[length - 1].lower);
    if (unitOf(readBefore.back().lower) != unit) return std::nullopt;
    std::optional<std::size_t> start;
    for (std::size_t i = readBefore.size() - 1; i-- > 0;) {
        const AmountPart part = amountPart(readBefore[i], &readBefore[i + 1]);
        if (part == AmountPart::other) break;
        if (part == AmountPart::number) start = i;
    }
    if (!start) return std::nullopt;
    return readBefore[*start].start;
}

// --- One value of a kind --------------------------------------------------------------------

// A value word at `i` of `words` (reading order), with a colour's shade before it: its first word.
std::size_t valueStartAt(const Words& words, std::size_t i, ValueKind kind) {
    if (kind == ValueKind::colour && i > 0 && sw::isOneOf(words[i - 1].lower, kColourShades)) return i - 1;
    return i;
}

// The value the words after the cue open with ("the fourth", "the blue one", "dark green",
// "Tuesday"): its kind and its words [first, last].
struct SaidValue {
    ValueKind kind = ValueKind::none;
    std::size_t first = 0;
    std::size_t last = 0;
};

SaidValue valueAfterCue(const Words& after, const icu::UnicodeString& text) {
    std::size_t i = 0;
    if (after.size() > 1 && text::opensNounPhrase(text::toUtf8(after[0].lower))) i = 1;
    const std::size_t first = i;
    if (i + 1 < after.size() && sw::isOneOf(after[i].lower, kColourShades) &&
        valueKind(after[i + 1], text) == ValueKind::colour)
        ++i;
    const ValueKind kind = valueKind(after[i], text);
    if (kind == ValueKind::none || kind == ValueKind::number) return {};
    // A name stands alone: "the Peter" is no name said for another.
    if (kind == ValueKind::name && first != i) return {};
    return {kind, first, i};
}

// One value for another of its kind: "on Monday I mean Tuesday", "the third house I mean the
// fourth", "the red car I mean the blue one", "green actually dark green". Said right before the
// cue, it goes with the cue; said earlier in the clause, it is replaced in place, where the words
// after the cue are that value alone.
std::optional<Edit> pairedKindValue(const Words& readBefore, const Words& after, const icu::UnicodeString& text) {
    const SaidValue said = valueAfterCue(after, text);
    if (said.kind == ValueKind::none) return std::nullopt;
    if (said.last + 1 < after.size() && isVerbAt(after, said.last + 1)) return std::nullopt;
    const std::size_t valueFirst = said.kind == ValueKind::colour && said.last > said.first &&
                                           sw::isOneOf(after[said.last - 1].lower, kColourShades)
                                       ? said.last - 1
                                       : said.last;
    for (std::size_t back = 0; back < readBefore.size(); ++back) {
        const std::size_t i = readBefore.size() - 1 - back;
        if (valueKind(readBefore[i], text) != said.kind) continue;
        const std::size_t start = valueStartAt(readBefore, i, said.kind);
        if (i == readBefore.size() - 1) return cutFrom(readBefore[start].start, Words(after.begin() + valueFirst, after.end()));
        // Earlier in the clause: the words after the cue must be the value, with "one" or the
        // noun it stands before at most.
        const std::size_t rest = after.size() - said.last - 1;
        if (rest > 1) return std::nullopt;
        if (rest == 1 && !sw::isOneOf(after.back().lower, kNounStandIns) && after.back().lower != readBefore[i + 1].lower)
            return std::nullopt;
        const icu::UnicodeString value(text, after[valueFirst].start, after[said.last].end - after[valueFirst].start);
        return Edit{readBefore[start].start, readBefore[i].end, value, readBefore.back().end, after.back().end};
    }
    return std::nullopt;
}

// --- A phrase said again --------------------------------------------------------------------

bool isPreposition(const icu::UnicodeString& word) { return sw::isOneOf(word, kPhrasePrepositions); }

// Whether `words[i]` takes up a thing or a place said before rather than opening a noun of its own.
bool takesUp(const Words& words, std::size_t i) {
    if (sw::isOneOf(words[i].lower, kTakenUpPronouns)) return true;
    if (!sw::isOneOf(words[i].lower, kTakenUpDeterminers)) return false;
    if (i + 1 == words.size()) return true;
    const icu::UnicodeString& next = words[i + 1].lower;
    return isFunctionWord(next) || sw::isOneOf(next, kAddedAdverbs) || endsWith(next, u"ly");
}

// Where the phrase `words` opens with (a preposition and what it governs, or a noun phrase) ends:
// at the next preposition or verb.
std::size_t firstPhraseEnd(const Words& words) {
    std::size_t i = !words.empty() && isPreposition(words[0].lower) ? 1 : 0;
    while (i < words.size() && !isPreposition(words[i].lower) && !isVerbAt(words, i)) ++i;
    return i;
}

// Whether the phrase `was` opens with names a thing by a word of content, not by a pronoun.
bool namesThing(const Words& was) {
    const std::size_t phraseEnd = firstPhraseEnd(was);
    return std::any_of(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(phraseEnd),
                       [](const SpokenWord& w) { return isContentWord(w.lower); });
}

// The clause said again with a pronoun for the thing or the place it named, and something added:
// "I saw the movie actually I saw it twice", "we went to the beach I mean we went there every
// summer". `was` and `now` are what follows the words both say alike. A place or a person said
// anew in the slot of one said before corrects, in the clause that names the thing
// (`slotChangedWithPronoun`: "send the file to anna I mean send it to maria").
bool elaborates(const Words& was, const Words& now) {
    if (now.empty() || !takesUp(now, 0)) return false;
    // A pronoun for a pronoun names someone else: "he told me no actually he told her".
    if (!namesThing(was)) return false;
    const std::size_t phraseEnd = firstPhraseEnd(was);
    const Words wasRest(was.begin() + static_cast<std::ptrdiff_t>(phraseEnd), was.end());
    if (wasRest.empty()) return true;
    if (!(now.size() > 1 && isPreposition(now[1].lower) && isPreposition(wasRest[0].lower))) return true;
    // Another slot ("to the client" and then "by email") adds to what was said.
    static constexpr std::string_view kPlacePrepositions[] = {"in",     "on",     "at",    "under", "inside",
                                                              "behind", "beside", "above", "below", "near"};
    if (now[1].lower != wasRest[0].lower &&
        !(sw::isOneOf(now[1].lower, kPlacePrepositions) && sw::isOneOf(wasRest[0].lower, kPlacePrepositions)))
        return true;
    // The slot taken up by a pronoun too ("forward the invoice to accounting I mean forward it to
    // them by noon") names the same place or person again.
    return now.size() > 2 && sw::isOneOf(now[2].lower, kTakenUpPronouns);
}

// Whether `words[i]` stands where a verb goes: after "to", an auxiliary or a modal ("we should
// lease", "tell him to leave").
bool inVerbSlot(const Words& words, std::size_t i) {
    if (isVerbAt(words, i)) return true;
    return i > 0 && (words[i - 1].lower == u"to" || text::isAuxiliary(text::toUtf8(words[i - 1].lower)));
}

// Whether `was` and `now` differ in the one word at `at` alone, and what they both say after it
// holds a word of content.
bool sameAfterOneChange(const Words& was, const Words& now, std::size_t at) {
    if (was.size() != now.size() || was.size() <= at + 1) return false;
    bool content = false;
    for (std::size_t j = at + 1; j < was.size(); ++j) {
        if (was[j].lower != now[j].lower) return false;
        content = content || isContentWord(now[j].lower);
    }
    return content;
}

bool holdsAmount(const Words& words, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < words.size(); ++i)
        if (isAmount(words[i].lower)) return true;
    return false;
}

// Words that join a phrase or a clause to what came before: a slot ends before them.
constexpr std::string_view kSlotJoiners[] = {"and", "or", "but", "so", "because", "since", "then"};

// Whether the phrase a slot opens at `from` says when ("for the whole weekend", "until friday"): a
// day or a time in it, before the next slot or joiner.
bool slotSaysWhen(const Words& words, std::size_t from) {
    static constexpr std::string_view kWhen[] = {"today",   "tonight",  "tomorrow",  "morning",  "afternoon",
                                                 "evening", "night",    "week",      "weekend",  "month",
                                                 "year",    "monday",   "tuesday",   "wednesday", "thursday",
                                                 "friday",  "saturday", "sunday"};
    for (std::size_t i = from; i < words.size() && i < from + 4; ++i) {
        if (i > from && (isPreposition(words[i].lower) || sw::isOneOf(words[i].lower, kSlotJoiners))) break;
        if (sw::isOneOf(words[i].lower, kWhen)) return true;
    }
    return false;
}

// Where the phrase a slot opens at `from` ends: before the next slot, joiner or verb, or a person
// who opens a clause about it ("to james | he signs anything under two hundred"). What is said past
// it is no part of what the slot names.
std::size_t slotEnd(const Words& words, std::size_t from) {
    std::size_t i = from + 1;
    while (i < words.size() && !isPreposition(words[i].lower) && !sw::isOneOf(words[i].lower, kSlotJoiners) &&
           !sw::isOneOf(words[i].lower, kSubjectPronouns) && !isVerbAt(words, i))
        ++i;
    return std::min(i, words.size());
}

// The clause said again with a quantity the first did not give: "buy some milk I mean buy two
// liters", "book a table for dinner actually book it for eight people". It says more of the same
// thing, and takes nothing back: every word stays.
bool givesQuantity(const Words& was, const Words& now) {
    if (now.empty() || holdsAmount(was, 0, was.size())) return false;
    if (isAmount(now[0].lower)) return true;
    return takesUp(now, 0) && now.size() > 2 && isPreposition(now[1].lower) && holdsAmount(now, 2, now.size());
}

// The clause said again with a measure of the thing it named, taken up as "ones": "buy some
// apples no wait buy a whole bag of the small ones". Said alone, "ones" would lose what it stands
// for; the earlier thing is what the measure is of, so every word stays.
bool measuresTakenUpThing(const Words& was, const Words& now) {
    static constexpr std::string_view kMeasureOpeners[] = {"a", "an", "one", "another"};
    if (now.size() < 4 || !(sw::isOneOf(now[0].lower, kMeasureOpeners) || isAmount(now[0].lower))) return false;
    const std::size_t phraseEnd = firstPhraseEnd(was);
    if (std::none_of(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(phraseEnd),
                     [](const SpokenWord& w) { return isContentWord(w.lower); }))
        return false;
    for (std::size_t i = 1; i + 1 < now.size() && i < 5; ++i) {
        if (isVerbAt(now, i)) return false;
        if (now[i].lower != u"of") continue;
        for (std::size_t j = i + 1; j < now.size() && j < i + 4; ++j) {
            if (now[j].lower == u"ones") return true;
            if (isVerbAt(now, j) || isPreposition(now[j].lower)) return false;
        }
        return false;
    }
    return false;
}

// Place prepositions stand for one another: "on the table" and "in the drawer" fill one slot.
bool sameSlot(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    static constexpr std::string_view kPlacePrepositions[] = {"in",     "on",     "at",    "under", "inside",
                                                              "behind", "beside", "above", "below", "near"};
    return a == b || (sw::isOneOf(a, kPlacePrepositions) && sw::isOneOf(b, kPlacePrepositions));
}

// The verb said again with a pronoun for its thing and the thing's slot changed: "move the standup
// to friday actually move it to friday afternoon", "send the file to anna I mean send it to maria",
// "I put the keys on the table I mean I put them in the drawer". The change goes into the first
// clause, which keeps its own thing ("Move the standup to Friday afternoon", "Send the file to
// maria"): said alone, the pronoun would lose what it stands for. A slot the first clause has no
// phrase of, or a quantity it did not give, is a slot it adds ("book a table for dinner actually
// book it for eight people": "Book a table for dinner for 8 people"). A slot taken up by a pronoun
// too ("forward it to them by noon") names the same place again: no change of slot.
std::optional<Edit> slotChangedWithPronoun(const Words& readBefore, const Words& after) {
    // The subject (and modal) said again before the verb: "I put them", "we will move it".
    std::size_t v = 0;
    while (v < 2 && v < after.size() && (sw::isOneOf(after[v].lower, kSubjectPronouns) || text::isAuxiliary(text::toUtf8(after[v].lower))))
        ++v;
    // ...or with what leads into the verb ("I need to renew it"): said alike, it is checked below.
    for (std::size_t i = v + 1; i <= v + 2 && i + 1 < after.size(); ++i)
        if (!sw::isOneOf(after[v + 1].lower, kTakenUpPronouns) && sw::isOneOf(after[i + 1].lower, kTakenUpPronouns) &&
            isContentWord(after[i].lower) && after[i - 1].lower == u"to") {
            v = i;
            break;
        }
    // "her" before a preposition is the person, not whose thing follows ("text her about friday").
    if (after.size() < v + 4 || !(sw::isOneOf(after[v + 1].lower, kTakenUpPronouns) || after[v + 1].lower == u"her") ||
        after[v + 1].lower == u"there" || !isPreposition(after[v + 2].lower) ||
        sw::isOneOf(after[v + 3].lower, kTakenUpPronouns))
        return std::nullopt;
    const icu::UnicodeString& slot = after[v + 2].lower;
    // "her" may as well be someone met anew ("i met your sister actually i met her at the gym"):
    // it changes a slot the first clause has, and adds none.
    const bool herSaid = after[v + 1].lower == u"her";
    for (std::size_t k = readBefore.size(); k-- > v;) {
        // Said again before "it", the word is a verb whatever its senses ("book it").
        if (readBefore[k].lower != after[v].lower || !isContentWord(readBefore[k].lower)) continue;
        bool subjectSaid = true;
        for (std::size_t j = 0; j < v; ++j) subjectSaid = subjectSaid && readBefore[k - v + j].lower == after[j].lower;
        if (!subjectSaid) continue;
        // The thing, then the slot with the same preposition, and nothing after it. Slots of other
        // kinds may stand between where the clause has none of the one said ("ship the part to the
        // customer | ship it by express"): the slot said adds to the clause.
        std::size_t p = k + 1;
        std::size_t otherSlot = readBefore.size();
        while (p < readBefore.size() && !sameSlot(readBefore[p].lower, slot)) {
            if (isVerbAt(readBefore, p)) return std::nullopt;
            if (isPreposition(readBefore[p].lower) && otherSlot == readBefore.size()) otherSlot = p;
            ++p;
        }
        // ...where the clause is something still to be done, asked or meant ("ship it", "we need to
        // renew it"); a thing done told again with more of it ("i sent it by email") corrects nothing.
        const bool toBeDone = v == 0 || after[v - 1].lower == u"to" || text::isAuxiliary(text::toUtf8(after[v - 1].lower));
        if (otherSlot < p && (p < readBefore.size() || !toBeDone)) return std::nullopt;
        if (p == k + 1 || p + 1 == readBefore.size() || otherSlot == k + 1) return std::nullopt;
        for (std::size_t j = p + 1; j < readBefore.size(); ++j)
            if (isVerbAt(readBefore, j) || isPreposition(readBefore[j].lower)) return std::nullopt;
        bool thing = false;
        for (std::size_t j = k + 1; j < std::min(p, otherSlot); ++j) thing = thing || isContentWord(readBefore[j].lower);
        if (!thing) return std::nullopt;
        const int32_t clauseEnd = readBefore.back().end;
        // Only the slot said counts: a clause after it ("he signs anything under two hundred") says
        // something of its own.
        const std::size_t saidSlotEnd = slotEnd(after, v + 3);
        const bool quantityAdded =
            !holdsAmount(readBefore, k + 1, readBefore.size()) && holdsAmount(after, v + 3, saidSlotEnd);
        const Edit added{clauseEnd, clauseEnd, u" ", clauseEnd, after[v + 2].start};
        // No phrase of the slot's kind in the first clause: the slot adds to it ("order two pizzas
        // actually order them with extra cheese").
        if (p == readBefore.size()) return herSaid ? std::nullopt : std::optional<Edit>(added);
        // Within its kind: a word of the slot said again ("friday afternoon"), or an amount for an
        // amount ("for four"). Otherwise a quantity the slot did not give adds to it; anything else
        // said anew in the slot (a place, a person) takes its place.
        bool shared = false;
        for (std::size_t j = p + 1; j < readBefore.size(); ++j)
            for (std::size_t a = v + 3; a < saidSlotEnd; ++a)
                shared = shared || (isContentWord(readBefore[j].lower) && readBefore[j].lower == after[a].lower);
        const bool amounts =
            holdsAmount(readBefore, p + 1, readBefore.size()) && holdsAmount(after, v + 3, saidSlotEnd);
        // So does a time for a slot that said what for ("for the tournament" | "for the whole weekend").
        const bool timeAdded = slotSaysWhen(after, v + 3) && !slotSaysWhen(readBefore, p + 1);
        if (!shared && !amounts && (quantityAdded || timeAdded)) return herSaid ? std::nullopt : std::optional<Edit>(added);
        return Edit{readBefore[p].start, readBefore[p].start, {}, readBefore[p].start, after[v + 2].start};
    }
    return std::nullopt;
}

// The phrase said again from its first word with something in it changed: "turn left I mean turn
// right", "we need three chairs I mean we need four chairs", "on my cell wait no on my work phone".
// What is said again must hold a word of content or open with a preposition ("the", "we" alone
// restate nothing), and every verb the cut takes is said again or replaced by a verb in its place
// ("we should buy the car I mean we should lease the car"): "we should call the client today I
// mean the report is ready" corrects nothing. A clause said again about the same thing corrects
// nothing either (`elaborates`).
std::optional<int32_t> restatedPhraseStart(const Words& readBefore, const Words& after) {
    // The word right before the cue said again leads into the correction, not a phrase.
    for (std::size_t k = readBefore.size() - 1; k-- > 0;) {
        if (readBefore[k].lower != after[0].lower) continue;
        std::size_t same = 0;
        while (k + same < readBefore.size() && same < after.size() && readBefore[k + same].lower == after[same].lower)
            ++same;
        // Said again unchanged ("it is what it is I mean it is fine") it goes on, corrects nothing.
        if (k + same == readBefore.size() || same == after.size()) return std::nullopt;
        bool shared = false;
        for (std::size_t j = 0; j < same; ++j) shared = shared || isContentWord(after[j].lower);
        const Words was(readBefore.begin() + static_cast<std::ptrdiff_t>(k), readBefore.end());
        // One word changed and the rest said again: "we should buy the car I mean we should lease
        // the car".
        shared = shared || sameAfterOneChange(was, after, same);
        const bool placeSaidAgain = isPreposition(after[0].lower) && !hasVerb(was) && !hasVerb(after);
        if (!shared && !placeSaidAgain) return std::nullopt;
        for (std::size_t j = k; j < readBefore.size(); ++j) {
            if (!isVerbAt(readBefore, j) || contains(after, readBefore[j].lower)) continue;
            if (j != k + same || !inVerbSlot(after, same)) return std::nullopt;
        }
        const Words wasRest(was.begin() + static_cast<std::ptrdiff_t>(same), was.end());
        const Words nowRest(after.begin() + static_cast<std::ptrdiff_t>(same), after.end());
        if (elaborates(wasRest, nowRest) || givesQuantity(wasRest, nowRest) || measuresTakenUpThing(wasRest, nowRest))
            return std::nullopt;
        // A pronoun for the thing the clause named, with a slot the change could not be placed in
        // (`slotChangedWithPronoun` found none): cut here, the pronoun would be all that is left of
        // the thing ("book the minibus for the under twelves game | book it for both days").
        if (!nowRest.empty() && takesUp(nowRest, 0) && namesThing(wasRest)) return std::nullopt;
        return readBefore[k].start;
    }
    return std::nullopt;
}

// The words after the cue mirror as many words before it, one edge said again and every other
// word a word of content for another: "to Tom I mean to Jerry", "three chairs I mean four chairs",
// "the design I mean the colors". Neither side holds a verb.
std::optional<int32_t> mirroredPhraseStart(const Words& readBefore, const Words& after) {
    const std::size_t n = after.size();
    if (n < 2 || n > readBefore.size()) return std::nullopt;
    const std::size_t offset = readBefore.size() - n;
    if (afterDecimalPoint(readBefore, offset, 0)) return std::nullopt;
    if (readBefore[offset].lower != after[0].lower && readBefore.back().lower != after.back().lower) return std::nullopt;
    // "call me — actually no — text me": the verb that opens the clause, said anew with the rest
    // unchanged.
    const bool verbSaidAnew = offset == 0 && isVerbAt(readBefore, 0) && isContentWord(after[0].lower) &&
                              !isAmount(after[0].lower) && readBefore[0].lower != after[0].lower;
    bool changed = false;
    for (std::size_t j = 0; j < n; ++j) {
        const icu::UnicodeString& was = readBefore[offset + j].lower;
        const icu::UnicodeString& now = after[j].lower;
        if (j == 0 && verbSaidAnew) {
            changed = true;
            continue;
        }
        if (isVerbAt(readBefore, offset + j) || isVerbAt(after, j)) return std::nullopt;
        if (was == now) continue;
        if (verbSaidAnew) return std::nullopt;
        // A number stands for a number only: "order twenty boxes" is no phrase "twenty five boxes"
        // mirrors word for word.
        if (isAmount(was) != isAmount(now)) return std::nullopt;
        const bool numbers = isAmount(was) && isAmount(now);
        if (!numbers && (!isContentWord(was) || !isContentWord(now))) return std::nullopt;
        changed = true;
    }
    return changed ? std::optional<int32_t>(readBefore[offset].start) : std::nullopt;
}

// A plain word of content, no value of a kind, no verb, no "-ly" adverb.
bool isPlainNoun(const SpokenWord& word, const icu::UnicodeString& text) {
    return isContentWord(word.lower) && !word.verb && !endsWith(word.lower, u"ly") &&
           valueKind(word, text) == ValueKind::none;
}

// The pairing of the words around one cue, if any. `before` runs backwards from the cue.
std::optional<Edit> pairing(const Words& before, const Words& after, const icu::UnicodeString& text) {
    const Words readBefore(before.rbegin(), before.rend());
    // A value may lead into the rest of the sentence ("at four thirty I mean five we start"); a
    // phrase said again may not.
    if (auto start = pairedAmountStart(readBefore, after, false)) return cutFrom(*start, after);
    if (auto start = pairedCountedValue(readBefore, after)) return cutFrom(*start, after);
    if (auto edit = pairedKindValue(readBefore, after, text)) return edit;
    const bool ownVerb = hasVerb(after);
    if (!ownVerb)
        if (auto start = mirroredPhraseStart(readBefore, after)) return cutFrom(*start, after);
    if (auto edit = slotChangedWithPronoun(readBefore, after)) return edit;
    if (auto start = restatedPhraseStart(readBefore, after)) return cutFrom(*start, after);
    // One noun for another, the correction said alone: "add salt actually pepper".
    if (!ownVerb && after.size() == 1 && isPlainNoun(after[0], text) && isPlainNoun(before[0], text))
        return cutFrom(before[0].start, after);
    return std::nullopt;
}

// A value said again after a sentence the speaker ended ("meet at five period I mean six period"):
// the value that ended it is replaced, mark and all, where the correction is that value alone and
// ends on a mark too.
std::optional<Edit> pairingAcrossMark(const icu::UnicodeString& text, int32_t cueStart, const Words& after,
                                      const text::EnglishSources& english) {
    int32_t mark = cueStart;
    while (mark > 0 && text::isSpaceOrTab(text.charAt(mark - 1))) --mark;
    if (mark == 0) return std::nullopt;
    const UChar ended = text.charAt(mark - 1);
    if (ended != u'.' && ended != u'!' && ended != u'?') return std::nullopt;
    if (sw::nextNonSpace(text, after.back().end) != ended) return std::nullopt;
    const Words before = valueWordsAround(text, mark - 1, kWordsReadAroundCue, false, english);
    if (before.empty()) return std::nullopt;
    const Words readBefore(before.rbegin(), before.rend());
    if (auto start = pairedAmountStart(readBefore, after, true)) return cutFrom(*start, after);
    const SaidValue said = valueAfterCue(after, text);
    if (said.kind != ValueKind::none && said.first == 0 && said.last + 1 == after.size() &&
        valueKind(before[0], text) == said.kind)
        return cutFrom(readBefore[valueStartAt(readBefore, readBefore.size() - 1, said.kind)].start, after);
    return std::nullopt;
}

// Where what a cue says again ends: before a joiner that goes on into a clause of its own ("at
// half six | so we have time", "at eight | and bring the salad"), which follows the correction
// as it followed what was corrected. The whole when no such joiner comes after its first word.
std::size_t correctionEnd(const Words& after) {
    static constexpr std::string_view kGoOn[] = {"and", "but", "so", "because", "then", "when", "if", "while", "since"};
    for (std::size_t j = 1; j + 1 < after.size(); ++j) {
        if (!sw::isOneOf(after[j].lower, kGoOn)) continue;
        if (hasVerb(Words(after.begin() + static_cast<std::ptrdiff_t>(j) + 1, after.end()))) return j;
    }
    return after.size();
}

// A comma or a dash sets a cue off: "Monday, wait, no, Tuesday", "call me — actually no — text me".
bool setsCueOff(UChar c) { return c == u',' || c == u'\u2014'; }

// Past the spaces and the one comma or dash that set a cue off, from `at` forwards or backwards;
// `at` itself when none stands there.
int32_t pastComma(const icu::UnicodeString& text, int32_t at, bool forward) {
    int32_t i = at;
    if (forward) {
        while (i < text.length() && text::isSpaceOrTab(text.charAt(i))) ++i;
        return i < text.length() && setsCueOff(text.charAt(i)) ? i + 1 : at;
    }
    while (i > 0 && text::isSpaceOrTab(text.charAt(i - 1))) --i;
    return i > 0 && setsCueOff(text.charAt(i - 1)) ? i - 1 : at;
}

}  // namespace

bool isNumberWord(const icu::UnicodeString& word) {
    if (word.isEmpty()) return false;
    if (u_isdigit(word.char32At(0))) return true;
    return sw::isOneOf(text::lowercased(word), kNumberWords);
}

icu::UnicodeString correctPairedValues(const icu::UnicodeString& text, const text::EnglishSources& english) {
    // The cue said plainly or set off by commas ("Monday, wait, no, Tuesday").
    static const Regex cue = Regex::constant(
        "\\b(?:i\\s+mean|i\\s+meant|actually(?:\\s*,?\\s*no)?|no\\s*,?\\s*actually|wait\\s*,?\\s*no|no\\s*,?\\s*wait|"
        "or\\s+rather)\\b",
        kRegexCaseInsensitive);
    const icu::UnicodeString fold = folded(text);
    if (fold.indexOf(u"mean") < 0 && fold.indexOf(u"actually") < 0 && fold.indexOf(u"wait") < 0 &&
        fold.indexOf(u"rather") < 0)
        return text;
    icu::UnicodeString out;
    int32_t copied = 0;
    // Where a cut took a sentence's first word, what now opens the sentence takes its capital.
    std::vector<int32_t> capitalAt;
    for (const RegexMatch& m : cue.allMatches(text)) {
        if (m.start < copied || m.end >= text.length()) continue;
        const int32_t afterCue = pastComma(text, m.end, true);
        if (afterCue == m.end && !text::isSpaceOrTab(text.charAt(m.end))) continue;
        Words after = valueWordsAround(text, afterCue, kWordsReadAroundCue, true, english);
        // "Use blue, actually use green instead" names what it replaces with its last word.
        if (after.empty() || after.back().lower == u"instead") continue;
        after.resize(correctionEnd(after));
        const int32_t beforeCue = pastComma(text, m.start, false);
        const Words before = valueWordsAround(text, beforeCue, kWordsReadAroundCue, false, english);
        const std::optional<Edit> edit =
            before.empty() ? pairingAcrossMark(text, m.start, after, english) : pairing(before, after, text);
        if (!edit || edit->start < copied) continue;
        out.append(text, copied, edit->start - copied);
        if (u_isupper(text.char32At(edit->start)) && sw::opensSentence(text, edit->start)) capitalAt.push_back(out.length());
        out.append(edit->replacement);
        out.append(text, edit->end, edit->resume - edit->end);
        copied = edit->skipTo;
    }
    if (copied == 0) return text;
    out.append(text, copied, text.length() - copied);
    for (const int32_t at : capitalAt)
        if (at < out.length()) out.replace(at, U16_LENGTH(out.char32At(at)), text::uppercased(icu::UnicodeString(out.char32At(at))));
    return out;
}

bool cueBetweenValues(const icu::UnicodeString& text, int32_t start, int32_t end) {
    const text::EnglishSources& english = text::noEnglishSources();  // values alone: no verb is read
    const auto isValue = [&](const SpokenWord& w) { return isAmount(w.lower) || valueKind(w, text) != ValueKind::none; };
    const auto before = valueWordsAround(text, start, 2, false, english);
    const auto after = valueWordsAround(text, end, 1, true, english);
    if (after.empty() || !isValue(after[0])) return false;
    return std::any_of(before.begin(), before.end(), isValue);
}

bool standsAlone(const icu::UnicodeString& words, const text::EnglishSources& english) {
    const Words said = valueWordsAround(words, 0, kWordsReadAroundCue, true, english);
    if (said.empty()) return false;
    if (makesClause(said, english)) return true;
    // A person and a word of content after it: "we ship on Friday", whatever the verb.
    if (said.size() > 1 && sw::isOneOf(said[0].lower, kSubjectPronouns) && isContentWord(said[1].lower)) return true;
    // A value alone: "Tuesday", "the fourth", "five dollars".
    if (amountLengthAtStart(said) == said.size()) return true;
    const SaidValue value = valueAfterCue(said, words);
    return value.kind != ValueKind::none && value.last + 1 == said.size();
}

bool replacesWordBeforeCue(const icu::UnicodeString& replaced, const icu::UnicodeString& correction,
                           const text::EnglishSources& english) {
    const Words said = valueWordsAround(correction, 0, kWordsReadAroundCue, true, english);
    const icu::UnicodeString word = text::lowercased(replaced);
    if (text::isVerb(text::toUtf8(word), english) && !contains(said, word)) return false;
    // "call me — actually no — text me" says "me" again: more than that one word is restated.
    if (!isContentWord(word) && contains(said, word)) return false;
    return !makesClause(said, english);
}

}  // namespace vantrel::speech_artifacts
