#include "text/TakeBackFragments.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <span>
#include <string_view>

namespace vantrel::text {
namespace {

// Named apart from the clause reader's tables, which share this namespace in a unity build.
namespace take_back_fragments {

// Words that say the fragment is what the speaker now wants, and lead into it: "make it twelve",
// "lets do six instead".
constexpr std::string_view kLeads[][3] = {{"lets", "make", "it"}, {"let's", "make", "it"}, {"make", "it", ""},
                                          {"make", "that", ""},  {"lets", "do", ""},       {"let's", "do", ""},
                                          {"lets", "say", ""},   {"let's", "say", ""}};

// Words that say the value again as what the speaker meant ("scratch that that's three"): they lead
// into a number or a day only, since "that's too early" and "it is in the drawer" say something of
// their own.
constexpr std::string_view kValueLeads[][2] = {{"that's", ""}, {"it's", ""}, {"that", "is"}, {"it", "is"},
                                               {"thats", ""}};

// Words that open a phrase a fragment restates by its opening word.
constexpr std::string_view kOpeners[] = {"at",    "for",  "on",     "in",     "by",     "to",      "from",
                                         "under", "with", "after",  "before", "until",  "near",    "around",
                                         "into",  "onto", "behind", "beside", "inside", "without", "and",
                                         "about", "including", "excluding"};

// Openers of a time: a time said anew with any of them replaces one said with another.
constexpr std::string_view kTimeOpeners[] = {"at", "by", "around", "about", "before", "after", "until"};
// Meals, which say when after one of them ("after lunch").
constexpr std::string_view kMeals[] = {"breakfast", "brunch", "lunch", "lunchtime", "dinner", "supper"};

// Openers of a place.
constexpr std::string_view kPlaceOpeners[] = {"at", "in", "on", "near", "behind", "beside", "inside", "under"};

// Numbers as said, and what a time or an amount says with them ("five pm", "two hundred").
constexpr std::string_view kNumberWords[] = {
    "zero",    "one",      "two",     "three",    "four",      "five",     "six",      "seven",   "eight",
    "nine",    "ten",      "eleven",  "twelve",   "thirteen",  "fourteen", "fifteen",  "sixteen", "seventeen",
    "eighteen", "nineteen", "twenty", "thirty",   "forty",     "fifty",    "sixty",    "seventy", "eighty",
    "ninety",  "hundred",  "thousand", "million", "half",      "quarter",  "o'clock",  "oclock",  "am",
    "pm",      "noon",     "midnight", "dozen"};
// ...of which these are a number only with another beside them ("the green one", "at half").
constexpr std::string_view kNumberOnlyBeside[] = {"one", "half", "quarter", "am", "pm", "o'clock", "oclock"};

// What is said before "past" or "to" in a time of the clock ("quarter to nine", "ten past two"), and
// the hours said after it.
constexpr std::string_view kClockMinutes[] = {"five", "ten", "twenty", "half", "quarter"};
constexpr std::string_view kClockHours[] = {"one", "two",  "three",  "four",   "five", "six",  "seven",
                                            "eight", "nine", "ten", "eleven", "twelve", "noon", "midnight"};

// Days, months and times of a day: a fragment of one replaces the latest of them.
constexpr std::string_view kCalendarWords[] = {
    "monday",    "tuesday",  "wednesday", "thursday", "friday",  "saturday",  "sunday",   "january",
    "february",  "march",    "april",     "may",      "june",    "july",      "august",   "september",
    "october",   "november", "december",  "today",    "tonight", "tomorrow",  "yesterday", "morning",
    "afternoon", "evening",  "weekend",   "noon",     "midnight", "week",    "month",     "year",
    "mondays",   "tuesdays", "wednesdays", "thursdays", "fridays", "saturdays", "sundays"};
// ...of which these name a day, which a day said after an opener the clause does not hold ("on
// monday" for "tomorrow") replaces.
constexpr std::string_view kDayWords[] = {"monday",  "tuesday",  "wednesday",  "thursday",  "friday",   "saturday",
                                          "sunday",  "today",    "tonight",    "tomorrow",  "yesterday", "weekend",
                                          "mondays", "tuesdays", "wednesdays", "thursdays", "fridays",  "saturdays",
                                          "sundays"};
// The day of a month as said after a day's name ("saturday the twelfth", "the twenty first").
constexpr std::string_view kOrdinals[] = {
    "first",      "second",     "third",      "fourth",      "fifth",      "sixth",     "seventh",   "eighth",
    "ninth",      "tenth",      "eleventh",   "twelfth",     "thirteenth", "fourteenth", "fifteenth", "sixteenth",
    "seventeenth", "eighteenth", "nineteenth", "twentieth",  "thirtieth"};
// The months, which a day of the month is said "of" ("the tenth of june").
constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
// Said before a day, they stay with it unless the fragment says its own ("next saturday").
constexpr std::string_view kCalendarLeads[] = {"next", "this", "last"};
// Times that say which day by themselves and take no lead ("this tomorrow" is no time).
constexpr std::string_view kWholeTimes[] = {"today", "tonight", "tomorrow", "yesterday"};

// Words that open a thing ("the blue paint", "my old phone").
constexpr std::string_view kDeterminers[] = {"the",   "a",    "an",    "my",   "your", "our", "their", "his",
                                             "her",   "its",  "this",  "that", "these", "those", "some"};
// A share said before an article: "half a pill", "quarter an hour".
constexpr std::string_view kShares[] = {"half", "quarter"};
// "just the groceries": one thing of a list, kept.
constexpr std::string_view kKeepOnly[] = {"just", "only"};

// What a rate counts by: "two tablets a day", "three times per week".
constexpr std::string_view kRateWords[] = {"a", "an", "per", "every", "each"};
constexpr std::string_view kRateUnits[] = {"day", "night", "week", "month", "year", "hour", "minute"};

// Words that join clauses or phrases: a phrase ends before them.
constexpr std::string_view kJoiners[] = {"and",   "or",     "but",      "so",     "then",   "because", "when",
                                         "if",    "while",  "since",    "plus",   "unless", "once",    "although",
                                         "though", "whereas", "whenever"};
// A fragment may lead on into the rest of the dictation with these ("at three and bring the slides").
// "which" and "who" tell more of the fragment itself ("fifty units which will ship on monday").
constexpr std::string_view kGoOn[] = {"and",      "but",    "so",     "then",   "because", "when",     "if",
                                      "while",    "please", "since",  "plus",   "which",   "who",      "unless",
                                      "once",     "although", "though", "whereas", "whenever", "depending"};

bool isOneOf(std::string_view word, std::span<const std::string_view> list) {
    return !word.empty() && std::find(list.begin(), list.end(), word) != list.end();
}

bool isDigits(std::string_view word) { return !word.empty() && word.front() >= '0' && word.front() <= '9'; }

bool isNumberWord(std::string_view word) { return isDigits(word) || isOneOf(word, kNumberWords); }

enum class Kind { none, opener, number, calendar, thing, keepOne, name, word, described };

// A form in "-ing" between a thing's first word and its noun names what the thing is for ("the
// walnut dining table", "my old sleeping bag"): no verb of a clause.
bool namesAThingsUse(const std::vector<std::string>& words, std::size_t i, const EnglishSources& english) {
    if (i < 1 || i + 1 >= words.size() || words[i].size() <= 4 || !words[i].ends_with("ing")) return false;
    if (isFunctionWord(words[i + 1]) || isVerb(words[i + 1], english)) return false;
    // ...as it does right after a count or an article ("ten folding chairs", "the sleeping bags").
    if ((isNumberWord(words[i - 1]) && words[i - 1] != "one") || opensNounPhrase(words[i - 1])) return true;
    return i >= 2 && opensNounPhrase(words[i - 2]) && !isFunctionWord(words[i - 1]) && !isVerb(words[i - 1], english);
}

// The words one reading works on, with what each is.
class Phrases {
public:
    Phrases(const std::vector<std::string>& words, const EnglishSources& english) : words_(words) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            const bool afterOpener = i > 0 && (opensNounPhrase(words[i - 1]) ||
                                               (isOneOf(words[i - 1], kOpeners) && words[i - 1] != "and"));
            // The noun a use names is the thing's own ("the sleeping bags"), whatever verb it spells.
            const bool usesNoun = i > 0 && namesAThingsUse(words, i - 1, english);
            verb_.push_back(!afterOpener && !usesNoun && !namesAThingsUse(words, i, english) && !isNumberWord(words[i]) &&
                            !isOneOf(words[i], kCalendarWords) && isVerb(words[i], english));
        }
    }

    std::size_t size() const { return words_.size(); }
    std::string_view at(std::size_t i) const { return i < words_.size() ? std::string_view(words_[i]) : ""; }
    bool verb(std::size_t i) const { return i < verb_.size() && verb_[i]; }

    // A number at `i`: a number word, or "one", "half", "pm" beside another.
    bool number(std::size_t i) const {
        if (!isNumberWord(at(i))) return false;
        if (!isOneOf(at(i), kNumberOnlyBeside) || clockJoin(i + 1)) return true;
        // "one and a half", and "one" that counts what a thing is of ("one cup of flour"), not "the
        // blue one".
        if (at(i) == "one" && (halfAfter(i + 1) || (at(i + 2) == "of" && (i == 0 || !opensNounPhrase(at(i - 1))) &&
                                                     !isFunctionWord(at(i + 1)) && !isOneOf(at(i + 1), kOpeners))))
            return true;
        return (i > 0 && isNumberWord(at(i - 1)) && !isOneOf(at(i - 1), kNumberOnlyBeside)) ||
               (isNumberWord(at(i + 1)) && !isOneOf(at(i + 1), kNumberOnlyBeside));
    }

    // "and a half", "and a quarter" at `i`: a share said after a number is of its value.
    bool halfAfter(std::size_t i) const {
        return at(i) == "and" && at(i + 1) == "a" && (at(i + 2) == "half" || at(i + 2) == "quarter");
    }

    // Whether "past" or "to" at `i` joins the minutes and the hour of a time of the clock ("quarter
    // to nine", "twenty five past six"), not two ends of a count ("ten to twelve chairs").
    bool clockJoin(std::size_t i) const {
        if (i == 0 || (at(i) != "past" && at(i) != "to") || !isOneOf(at(i - 1), kClockMinutes) ||
            !isOneOf(at(i + 1), kClockHours))
            return false;
        return i + 2 >= size() || !counted(i + 2);
    }

    // Where a run of numbers from `i` ends, with a share said after it ("two and a half").
    std::size_t numberEnd(std::size_t i) const {
        while (i < size() &&
               (number(i) || clockJoin(i) || (at(i) == "and" && number(i + 1) && i > 0 && number(i - 1))))
            ++i;
        if (i > 0 && number(i - 1) && halfAfter(i)) i += 3;
        return i;
    }

    // A rate said at `i` after a count ("a day", "per week", "per table", "each"): where it ends;
    // `i` for none.
    std::size_t rateEnd(std::size_t i) const {
        if (isOneOf(at(i), kRateWords) && isOneOf(at(i + 1), kRateUnits)) return i + 2;
        // What the count is for each one of: "six bottles per table", "ten pounds a head".
        if (at(i) == "per" && !at(i + 1).empty() && !isFunctionWord(at(i + 1)) && !isOneOf(at(i + 1), kOpeners))
            return i + 2;
        // "fifteen pounds each", "two apiece", where nothing it could be said of follows.
        if ((at(i) == "each" || at(i) == "apiece") &&
            (at(i + 1).empty() || isOneOf(at(i + 1), kOpeners) || isOneOf(at(i + 1), kGoOn)))
            return i + 1;
        return i;
    }

    // Where the run of numbers that holds the number at `k` begins, a time of the clock whole
    // ("quarter to | nine"); not before `bound`.
    std::size_t numberStart(std::size_t k, std::size_t bound) const {
        std::size_t start = k;
        while (start > bound && (number(start - 1) || clockJoin(start - 1))) --start;
        return start;
    }

    // Whether the word at `i`, right after a count, is the thing counted: a word of content that
    // takes no thing of its own, whatever verb the lexicon has for it ("three cups of flour", "two
    // tablets a day"; not "two send them").
    bool counted(std::size_t i) const {
        const std::string_view w = at(i);
        if (w.empty() || isOneOf(w, kOpeners) || isOneOf(w, kJoiners) || isFunctionWord(w) || number(i) ||
            isAuxiliary(w) || holdsVerb(w) || w == "per" || w == "apiece")
            return false;
        if (!verb(i)) return !endsPhrase(i);
        const std::string_view next = at(i + 1);
        return next.empty() || next == "of" || isOneOf(next, kOpeners) || isOneOf(next, kJoiners) || rateEnd(i + 1) > i + 1;
    }

    // Where a count from `i` ends with the thing it counts, what that is of ("three cups of
    // flour", where `withOf`) and a rate said with it.
    std::size_t countEnd(std::size_t i, bool withOf) const {
        std::size_t end = numberEnd(i);
        if (!counted(end)) return end;
        ++end;
        // A thing counted may be named in two words ("ten folding chairs", "two long tables").
        if (!verb(end) && counted(end) && at(end + 1) != "of") ++end;
        if (withOf && at(end) == "of" && end + 1 < size() && (opensNounPhrase(at(end + 1)) || !isFunctionWord(at(end + 1))))
            end = phraseEnd(end, 4);
        return rateEnd(end);
    }

    // Whether the count from `i` says what its thing is of.
    bool countsOf(std::size_t i) const {
        const std::size_t end = numberEnd(i);
        return counted(end) && at(end + 1) == "of";
    }

    // A word a phrase ends before: an opener, a joiner, a verb, a word of no content but a
    // determiner or "one".
    // Whether a time that says when begins at `i`, after a thing ("with james | this morning",
    // "at one | today"), not governed by the word before it ("on monday", "next monday").
    bool saysWhen(std::size_t i) const {
        if (i == 0 || isOneOf(at(i - 1), kCalendarLeads) || isOneOf(at(i - 1), kOpeners) || opensNounPhrase(at(i - 1)))
            return false;
        return isOneOf(at(i), kDayWords) || (isOneOf(at(i), kCalendarLeads) && isOneOf(at(i + 1), kCalendarWords));
    }

    bool endsPhrase(std::size_t i) const {
        const std::string_view w = at(i);
        if (isOneOf(w, kOpeners) || isOneOf(w, kJoiners) || verb(i)) return true;
        // After an opener a month is the month, whatever modal it spells ("in may").
        if (i > 0 && isOneOf(at(i - 1), kOpeners) && isOneOf(w, kCalendarWords)) return false;
        // A time said after a thing says when, no part of it.
        if (saysWhen(i)) return true;
        return isFunctionWord(w) && !opensNounPhrase(w) && w != "one" && !number(i);
    }

    // Where the phrase that opens at `i` ends: past its first word, up to the next phrase. A word
    // that may be a verb ends the last thing named ("the blue paint for") where nothing of a
    // clause follows it.
    std::size_t phraseEnd(std::size_t i, std::size_t maxWords) const {
        std::size_t end = i + 1;
        // The word right after the opening one is the phrase's own, whatever verb it may be.
        if (end < size() && !isOneOf(at(end), kOpeners) && !isOneOf(at(end), kJoiners)) ++end;
        while (end < size() && end - i < maxWords) {
            // A time is whole before a verb in "-ing" that tells more of it ("to saturdays |
            // starting in june").
            if (isOneOf(at(end - 1), kCalendarWords) && opensParticiple(end)) break;
            if (verb(end) && (end + 1 == size() || isOneOf(at(end + 1), kOpeners) ||
                                             isOneOf(at(end + 1), kJoiners))) {
                ++end;
                break;
            }
            if (endsPhrase(end)) break;
            ++end;
        }
        return end;
    }

    // Where "of" and the larger time the time before `i` falls in end ("in june | of next year");
    // `i` where none is said there.
    std::size_t withinTimeEnd(std::size_t i) const {
        if (i == 0 || !isOneOf(at(i - 1), kCalendarWords) || at(i) != "of") return i;
        std::size_t t = i + 1;
        if (isOneOf(at(t), kCalendarLeads)) ++t;
        return isOneOf(at(t), kCalendarWords) ? t + 1 : i;
    }

    // Whether a verb in "-ing" at `i` opens a phrase of its own after a whole one ("starting in
    // june", "beginning next week").
    bool opensParticiple(std::size_t i) const {
        return verb(i) && at(i).size() > 4 && at(i).ends_with("ing") &&
               (isOneOf(at(i + 1), kOpeners) || isOneOf(at(i + 1), kCalendarLeads));
    }

    // Where a day's name ending at `end` ends with the date said after it: past "the twelfth" or
    // "the twenty first".
    std::size_t dateEnd(std::size_t end) const {
        if (at(end) != "the") return end;
        if (isOneOf(at(end + 1), kOrdinals)) return end + 2;
        if (isNumberWord(at(end + 1)) && isOneOf(at(end + 2), kOrdinals)) return end + 3;
        return end;
    }

    // Where "the" and a day of the month ending at `k` begin ("the third", "the twenty first");
    // `k + 1` where no day of the month ends there.
    std::size_t dayOfMonthStart(std::size_t k) const {
        if (!isOneOf(at(k), kOrdinals) || k == 0) return k + 1;
        std::size_t start = k;
        if (isNumberWord(at(start - 1)) && start > 1) --start;
        return at(start - 1) == "the" ? start - 1 : k + 1;
    }

    // Where a date said whole from `i` ends: "the tenth of june", "the twenty first of may"; `i`
    // where none is said there.
    std::size_t wholeDateEnd(std::size_t i) const {
        if (at(i) != "the") return i;
        const std::size_t day = isNumberWord(at(i + 1)) ? i + 2 : i + 1;
        if (!isOneOf(at(day), kOrdinals) || at(day + 1) != "of" || !isOneOf(at(day + 2), kMonths)) return i;
        return day + 3;
    }

    // What the phrase [from, to) speaks of: a number, a day or time, or neither. An ordinal the
    // phrase ends on is a date ("for the ninth"); one before a thing says which ("the second floor").
    // Whether the phrase [from, to) after a word that tells when is a time: a number, a day, a time
    // of day, a meal, or "one" alone ("by one").
    bool tellsTime(std::size_t from, std::size_t to) const {
        if (from >= to) return false;
        if (to == from + 1 && at(from) == "one") return true;
        return contentKind(from, to) != Kind::none || isOneOf(at(to - 1), kMeals);
    }

    Kind contentKind(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k) {
            if (isOneOf(at(k), kCalendarWords)) return Kind::calendar;
            if (isOneOf(at(k), kOrdinals) && (k + 1 == to || at(k + 1) == "of")) return Kind::calendar;
            if (number(k)) return Kind::number;
        }
        return Kind::none;
    }

private:
    const std::vector<std::string>& words_;
    std::vector<bool> verb_;
};

// How many said words lead into the fragment ("make it", "lets do").
std::size_t leadLength(const std::vector<std::string>& said) {
    for (const auto& lead : kLeads) {
        std::size_t n = 0;
        while (n < 3 && !lead[n].empty() && n < said.size() && said[n] == lead[n]) ++n;
        if (n == 3 || (n > 0 && lead[n].empty())) return n;
    }
    return 0;
}

std::size_t valueLeadLength(const std::vector<std::string>& said) {
    for (const auto& lead : kValueLeads) {
        if (said.empty() || said[0] != lead[0]) continue;
        if (lead[1].empty()) return 1;
        if (said.size() > 1 && said[1] == lead[1]) return 2;
    }
    return 0;
}

// Where a list said as the fragment ends, from the end of its first thing: "the drill and the
// long screws" is one fragment, as is "just coffee and paper towels". An item with a verb of its
// own ("and we start", "and the kids are") ends it.
std::size_t listEnd(const Phrases& said, std::size_t end, const EnglishSources& english) {
    // Things named one after another with no joiner ("the tent the stove and the lantern") are of
    // a list where a joiner closes it before any verb.
    const auto closedAhead = [&](std::size_t from) {
        for (std::size_t j = from; j < said.size(); ++j) {
            if (said.at(j) == "and" || said.at(j) == "or") return true;
            if (said.verb(j) || isOneOf(said.at(j), kGoOn) || isOneOf(said.at(j), kOpeners)) return false;
        }
        return false;
    };
    while (end + 1 < said.size()) {
        std::size_t item = end + 1;
        if (said.at(end) != "and" && said.at(end) != "or") {
            if (!opensNounPhrase(said.at(end)) || !closedAhead(end + 1)) break;
            item = end;
        }
        const std::string_view w = said.at(item);
        std::size_t itemEnd = item;
        if (opensNounPhrase(w) && item + 1 < said.size() && !said.endsPhrase(item + 1))
            itemEnd = said.phraseEnd(item, 5);
        else if (!isFunctionWord(w) && !said.verb(item) && !said.number(item) && !isOneOf(w, kCalendarWords))
            itemEnd = said.phraseEnd(item, 4);
        if (itemEnd == item) break;
        // The item is the subject of a clause of its own where a verb follows it.
        const std::string_view next = said.at(itemEnd);
        if (isAuxiliary(next) || holdsVerb(next) || (said.verb(itemEnd) && isTensedVerb(next, english))) break;
        end = itemEnd;
    }
    return end;
}

struct SaidFragment {
    Kind kind = Kind::none;
    std::size_t from = 0;
    std::size_t to = 0;
    // Words from here to `to` tell which thing it is with a clause of their own ("the collection |
    // nina recommended"): their verb is no sign of a clause said again. `to` for none.
    std::size_t toldFrom = 0;
};

// Where a clause that tells which thing the words from `from` name ends ("the pizza place | tom
// likes", "the book | she lent me"): a thing with its article, a person or a name, and a verb of
// the past or present whose thing is the one named, so nothing but a phrase or a time follows it.
// `from` for none. Where the verb is followed by a thing of its own ("the kids can stay home",
// "the clinic had a cancellation") the words say something of their own.
std::pair<std::size_t, std::size_t> tellsWhichThing(const Phrases& said, std::size_t from,
                                                    const EnglishSources& english) {
    if (!opensNounPhrase(said.at(from))) return {from, from};
    for (std::size_t verb = from + 3; verb < said.size() && verb <= from + 6; ++verb) {
        const std::string_view w = said.at(verb);
        if (isOneOf(w, kGoOn) || isOneOf(w, kOpeners) || isAuxiliary(w) || holdsVerb(w)) break;
        // The one who does it: a person, or a word of content said bare ("nina"). After a person
        // any word with a verb sense is the verb ("she saw").
        const std::string_view who = said.at(verb - 1);
        static constexpr std::string_view kPersons[] = {"i", "we", "you", "he", "she", "they"};
        if (!isTensedVerb(w, english) && !(isOneOf(who, kPersons) && mayBeVerb(w, english))) continue;
        const bool person = isOneOf(who, kPersons) ||
                            (!isFunctionWord(who) && !said.verb(verb - 1) && !isOneOf(who, kCalendarWords) &&
                             !said.number(verb - 1));
        if (!person) break;
        // Every word between the article and the one who does it names the thing.
        for (std::size_t k = from + 1; k + 1 < verb; ++k)
            if (isFunctionWord(said.at(k)) || said.verb(k) || isOneOf(said.at(k), kPersons)) return {from, from};
        const std::string_view next = said.at(verb + 1);
        if (!next.empty() && !isOneOf(next, kGoOn) && !isOneOf(next, kOpeners) && !isOneOf(next, kCalendarWords) &&
            !isOneOf(next, kCalendarLeads) && next != "me" && next != "us")
            break;
        std::size_t end = verb + 1;
        while (end < said.size() && !isOneOf(said.at(end), kGoOn) && end - from < 10) ++end;
        return {verb - 1, end};
    }
    return {from, from};
}

// The fragment the said words open with, from `from`.
SaidFragment readFragment(const Phrases& said, std::size_t from, bool capitalised, const EnglishSources& english) {
    const std::string_view first = said.at(from);
    if (first.empty()) return {};
    // A word that describes and a noun ("clear caulk", "navy blue"): the thing named anew by what it
    // is, whatever verb the lexicon has for the word.
    if (const std::string_view noun = said.at(from + 1);
        !noun.empty() && !isFunctionWord(first) && !isOneOf(first, kOpeners) && !opensNounPhrase(first) &&
        !isOneOf(first, kKeepOnly) && !isOneOf(first, kCalendarLeads) && !isOneOf(first, kJoiners) &&
        !isAuxiliary(first) && !holdsVerb(first) && !said.number(from) &&
        !isOneOf(first, kCalendarWords) && !isFunctionWord(noun) && !said.verb(from + 1) && !said.number(from + 1) &&
        !isOneOf(noun, kCalendarWords) && (from + 2 == said.size() || said.endsPhrase(from + 2)) &&
        (english.senses(first).adjectiveSenses > 0 || english.senses(first).nounSenses > 0) &&
        english.senses(noun).nounSenses > 0)
        return {Kind::described, from, from + 2};
    if (said.verb(from)) return {};
    // "or at the cafe", "or some drinks": the other of two things or places said again.
    if (isOneOf(first, kOpeners) || (first == "or" && from == 0)) {
        // "for wednesday", "at three"; an opener with no phrase after it, or a clause ("and we
        // start"), is none.
        const bool orPlace = first == "or" && isOneOf(said.at(from + 1), kOpeners);
        if (from + 1 >= said.size() || (said.endsPhrase(from + 1) && !orPlace)) return {};
        // Up to a word that leads on into a clause of its own ("in houston since the site closed").
        std::vector<std::string> rest;
        for (std::size_t k = from + 1; k < said.size() && rest.size() < 6 && !isOneOf(said.at(k), kGoOn); ++k)
            rest.emplace_back(said.at(k));
        // "or the collection nina recommended": a thing and which it is, the other of two said anew.
        if (first == "or" && !orPlace) {
            const auto [told, end] = tellsWhichThing(said, from + 1, english);
            if (told > from + 1) return {Kind::opener, from, end, told};
        }
        if (makesClause(rest, english)) return {};
        // A time said anew with the larger time it falls in is one fragment; the clause's time keeps
        // its own ("expires in april of next year" for "in june" stays of next year). "or" before a
        // place reaches as far as the place does.
        return {Kind::opener, from, said.withinTimeEnd(said.phraseEnd(orPlace ? from + 1 : from, 6))};
    }
    if (said.number(from)) return {Kind::number, from, said.countEnd(from, true)};  // "twelve chairs"
    if (isOneOf(first, kCalendarLeads) && isOneOf(said.at(from + 1), kCalendarWords))
        return {Kind::calendar, from,
                said.dateEnd(std::min(said.size(), from + 2 + (isOneOf(said.at(from + 2), kCalendarWords) ? 1u : 0u)))};
    if (isOneOf(first, kCalendarWords)) {
        std::size_t end = from + 1;
        if (isOneOf(said.at(end), kCalendarWords)) ++end;  // "tomorrow morning"
        return {Kind::calendar, from, said.withinTimeEnd(said.dateEnd(end))};
    }
    // "the tenth of june": a date, which replaces the date the clause holds, not a thing.
    if (const std::size_t end = said.wholeDateEnd(from); end > from) return {Kind::calendar, from, end};
    if (isOneOf(first, kKeepOnly) && from + 1 < said.size()) {
        // "just thursday", "only friday and saturday": the days kept of a list of days.
        if (isOneOf(said.at(from + 1), kDayWords)) {
            std::size_t end = from + 2;
            while ((said.at(end) == "and" || said.at(end) == "or") && isOneOf(said.at(end + 1), kDayWords)) end += 2;
            return {Kind::keepOne, from, end};
        }
        const SaidFragment thing = readFragment(said, from + 1, false, english);
        const bool named = thing.kind == Kind::thing || thing.kind == Kind::name || thing.kind == Kind::described;
        if (!named && thing.kind != Kind::none && thing.kind != Kind::word) return {};
        const std::size_t end = listEnd(said, named ? thing.to : said.phraseEnd(from + 1, 4), english);
        return {Kind::keepOne, from, end};
    }
    if (opensNounPhrase(first)) {
        if (from + 1 >= said.size() || said.endsPhrase(from + 1)) return {};
        return {Kind::thing, from, listEnd(said, said.phraseEnd(from, 5), english)};
    }
    // One word of its own, written with a capital or unknown to the lexicon: a name. A word with a
    // verb in it ("lets order pizza") opens a clause.
    if (!isFunctionWord(first) && !holdsVerb(first) && (from + 1 == said.size() || said.endsPhrase(from + 1))) {
        const LexicalSenses senses = english.senses(first);
        if (capitalised || (senses.verbSenses == 0 && senses.nounSenses == 0 && senses.adjectiveSenses == 0))
            return {Kind::name, from, from + 1};
        // Any other word of content alone ("gold"): it may say again the word the clause ends on.
        return {Kind::word, from, from + 1};
    }
    return {};
}

// Whether what is said after the fragment lets it stand as one: nothing, "instead", a phrase of the
// same clause, or a joiner into what comes next.
bool standsAsFragment(const Phrases& said, std::size_t end) {
    // Prepositions that open a phrase of the clause but no phrase a fragment restates ("julia | over
    // half term").
    static constexpr std::string_view kMorePhrases[] = {"over", "during", "through"};
    if (end >= said.size()) return true;
    const std::string_view next = said.at(end);
    return next == "instead" || isOneOf(next, kOpeners) || isOneOf(next, kMorePhrases) || isOneOf(next, kGoOn) ||
           said.saysWhen(end) ||
           (end > 0 && isOneOf(said.at(end - 1), kCalendarWords) && said.opensParticiple(end));
}

bool takesThing(const Phrases& sentence, std::size_t k, std::size_t bound, const EnglishSources& english);

// The start of the item of a list that holds the word at `i`: back to a joiner, a mark, an opener
// or a verb ("order the pasta": a verb where a verb goes, whatever noun it may be as well).
std::size_t itemStart(const Phrases& sentence, const std::vector<DictatedWord>& words, std::size_t i, std::size_t bound,
                      const EnglishSources& english) {
    while (i > bound && !words[i].markBefore) {
        const std::size_t prev = i - 1;
        if (sentence.endsPhrase(prev) && !opensNounPhrase(sentence.at(prev))) break;
        if (!opensNounPhrase(sentence.at(prev)) && takesThing(sentence, prev, bound, english)) break;
        i = prev;
    }
    return i;
}

// Words that go with a verb before its thing: "pick up the groceries".
constexpr std::string_view kParticles[] = {"up", "out", "off", "down", "back", "away"};
// Who may say a verb right before it, which makes any word with a verb sense one ("we thank").
constexpr std::string_view kVerbLeads[] = {"i", "we", "you", "they", "he", "she", "please", "lets", "let's"};

// Adverbs that may stand between a person and the verb: "we still need".
constexpr std::string_view kVerbAdverbs[] = {"still", "just", "really", "also", "only", "already", "never", "always", "even"};

// Whether a modal or a person says the word at `k`, with an adverb or two between ("we still need").
bool ledAsVerb(const Phrases& sentence, std::size_t k, std::size_t bound) {
    std::size_t lead = k;
    while (lead > bound + 1 && k - lead < 2 && isOneOf(sentence.at(lead - 1), kVerbAdverbs)) --lead;
    if (lead <= bound) return false;
    const std::string_view before = sentence.at(lead - 1);
    if (isAuxiliary(before) || isOneOf(before, kVerbLeads)) return true;
    // "we need to replace the taps": after "to" that follows a verb, a word before a thing is the
    // verb that takes it ("go to lunch" has no thing after it).
    return before == "to" && lead >= bound + 2 && opensNounPhrase(sentence.at(k + 1)) &&
           (sentence.verb(lead - 2) || ledAsVerb(sentence, lead - 2, bound));
}

// Whether the word at `k` is a verb that takes a thing: one the lexicon reads as a verb, or a word
// with a verb sense where a verb goes (first in its clause, after a subject or a modal; not after
// "to", which a place follows as often: "to lunch"); no auxiliary, whose verb comes after it.
bool takesThing(const Phrases& sentence, std::size_t k, std::size_t bound, const EnglishSources& english) {
    const std::string_view w = sentence.at(k);
    if (isAuxiliary(w)) return false;
    if (sentence.verb(k)) return true;
    if (english.senses(w).verbSenses == 0) return false;
    // After a modal or a person even a word that is mostly a greeting is the verb ("we should thank").
    return ledAsVerb(sentence, k, bound) || (k == bound && !isFunctionWord(w));
}

// Where a list said with no joiner or mark between its first items ("grab some sandwiches chips
// fruit and a few drinks") begins, from the item at `start`: right after the verb its person or
// modal says, where only things stand between ("can you grab"); `start` where none does.
std::size_t listStart(const Phrases& sentence, const std::vector<DictatedWord>& words, std::size_t start,
                      std::size_t bound, const EnglishSources& english) {
    for (std::size_t v = start; v-- > bound && start - v <= 8;) {
        if (words[v + 1].markBefore) break;
        const std::string_view w = sentence.at(v);
        const bool led = ledAsVerb(sentence, v, bound);
        if (!isFunctionWord(w) && english.senses(w).verbSenses > 0 && (led || v == bound)) {
            std::size_t from = v + 1;
            if (isOneOf(sentence.at(from), kParticles)) ++from;
            return from < start ? from : start;
        }
        if (isOneOf(w, kOpeners) || (isFunctionWord(w) && !opensNounPhrase(w))) break;
    }
    return start;
}

// How many words the thing a verb takes may hold, a short list of them with it.
constexpr std::size_t kObjectWords = 8;

// Whether the word at `item` closes a list after "and": nothing of a clause follows it ("bread and
// eggs"), so it is a thing, whatever verb the lexicon has for it.
bool listsLast(const Phrases& sentence, std::size_t from, std::size_t item) {
    if (item == from || (sentence.at(item - 1) != "and" && sentence.at(item - 1) != "or")) return false;
    const std::string_view next = sentence.at(item + 1);
    return next.empty() || next == "and" || next == "or" || isOneOf(next, kOpeners);
}

// Where the thing a verb takes, from `from`, ends: names and things ("tom and lisa", "the whole
// team") joined by "and" or "or"; `from` where none opens there.
std::size_t objectEnd(const Phrases& sentence, const std::vector<DictatedWord>& words, std::size_t from) {
    std::size_t end = from;
    for (std::size_t item = from; item < sentence.size() && (item == from || !words[item].markBefore);) {
        const std::string_view w = sentence.at(item);
        if (opensNounPhrase(w) && item + 1 < sentence.size() && !sentence.endsPhrase(item + 1)) {
            end = sentence.phraseEnd(item, 5);
        } else if (!isFunctionWord(w) && !isNumberWord(w) && (!sentence.verb(item) || listsLast(sentence, from, item))) {
            end = item + 1;
        } else {
            break;
        }
        if (end + 1 >= sentence.size() || (sentence.at(end) != "and" && sentence.at(end) != "or")) break;
        item = end + 1;
    }
    return end;
}

// Where a thing the clause ends on begins when it is named with no article right after its verb or
// its opener ("make lemon bars", "in dark green"): its words of content, at most three; `n` for none.
// A thing said anew in their place stands for all of them, so none stays in front of it.
std::size_t bareThingEndingAt(const Phrases& sentence, std::size_t n, std::size_t bound, const EnglishSources& english) {
    std::size_t start = n;
    while (start > bound && n - start < 3) {
        const std::size_t k = start - 1;
        const std::string_view w = sentence.at(k);
        // The word the clause ends on is a thing where a word of content leads it ("lemon bars").
        const bool verb = sentence.verb(k) && !(k + 1 == n && english.senses(w).nounSenses > 0);
        if (isFunctionWord(w) || isOneOf(w, kOpeners) || isOneOf(w, kJoiners) || verb || sentence.number(k) ||
            isOneOf(w, kCalendarWords) || (k + 1 < n && takesThing(sentence, k, bound, english)))
            break;
        start = k;
    }
    if (start == n || start == bound) return n;
    const std::size_t before = start - 1;
    const bool opened = isOneOf(sentence.at(before), kOpeners) && sentence.at(before) != "and";
    return opened || takesThing(sentence, before, bound, english) ? start : n;
}

// Whether a word the lexicon reads so may be a name: it knows none of it, or a noun alone.
bool isNameLike(const LexicalSenses& senses) { return senses.verbSenses == 0 && senses.adjectiveSenses == 0; }

// Whether the word at `k` is a thing of one word named with no article right after its verb or
// its opener ("shadowing marcus", "with martha").
bool namedBare(const Phrases& sentence, std::size_t k, std::size_t bound, const EnglishSources& english) {
    if (k <= bound || k >= sentence.size() || isFunctionWord(sentence.at(k)) || sentence.verb(k) || sentence.number(k) ||
        isOneOf(sentence.at(k), kCalendarWords) || isOneOf(sentence.at(k), kOpeners))
        return false;
    const std::string_view before = sentence.at(k - 1);
    return (isOneOf(before, kOpeners) && before != "and") || takesThing(sentence, k - 1, bound, english);
}

std::optional<FragmentReach> reachOf(const std::vector<DictatedWord>& words, const std::vector<bool>& capitalised,
                                     const std::vector<std::string>& said, bool saidCapitalised,
                                     const EnglishSources& english) {
    if (words.empty() || said.empty()) return std::nullopt;
    const Phrases saidPhrases(said, english);
    const std::size_t valueLead = valueLeadLength(said);
    const std::size_t lead = valueLead > 0 ? valueLead : leadLength(said);
    const SaidFragment fragment = readFragment(saidPhrases, lead, saidCapitalised, english);
    if (fragment.kind == Kind::none || fragment.to <= fragment.from) return std::nullopt;
    // A value said again may come with its opener ("that's at six"); a place may not ("it's in
    // the drawer" says where something is).
    const bool value = fragment.kind == Kind::number || fragment.kind == Kind::calendar ||
                       (fragment.kind == Kind::opener &&
                        saidPhrases.contentKind(fragment.from + 1, fragment.to) != Kind::none);
    if (valueLead > 0 && !value) return std::nullopt;
    // No verb in it, but the noun a thing ends on, whatever bare verb the lexicon has for it ("and a
    // parking pass by monday"; not "the electrician comes").
    const bool thingOpens = opensNounPhrase(said[fragment.from]) ||
                            (fragment.from + 1 < said.size() && opensNounPhrase(said[fragment.from + 1]));
    for (std::size_t k = fragment.from; k < fragment.to; ++k) {
        const bool thingsNoun = thingOpens && k + 1 == fragment.to && k >= fragment.from + 2 &&
                                !isFunctionWord(said[k - 1]) && !isTensedVerb(said[k], english);
        // What a count counts, and what that is of, was read as a thing ("three cups of flour").
        const bool countedThing = fragment.kind == Kind::number && k >= saidPhrases.numberEnd(fragment.from);
        const bool toldWhich = fragment.toldFrom > fragment.from && k >= fragment.toldFrom;
        if (saidPhrases.verb(k) && !thingsNoun && !countedThing && !toldWhich && fragment.kind != Kind::described)
            return std::nullopt;
    }
    // One word and its verb ("priya will send the slides"): a subject said anew, which the words
    // before the take-back waited with, as they hold no verb ("maria", "this week david").
    const bool subjectAnew = lead == 0 && fragment.from == 0 && fragment.to == 1 &&
                             (fragment.kind == Kind::name || fragment.kind == Kind::word) && said.size() > 2 &&
                             isAuxiliary(said[1]) && !saidPhrases.verb(0);
    if (!subjectAnew && !standsAsFragment(saidPhrases, fragment.to)) return std::nullopt;

    FragmentReach reach;
    reach.saidFrom = lead;
    reach.saidTo = fragment.to;
    reach.saidResume = saidPhrases.at(fragment.to) == "instead" ? fragment.to + 1 : fragment.to;
    reach.restOfClause = reach.saidResume < said.size() &&
                         ((isOneOf(said[reach.saidResume], kOpeners) && said[reach.saidResume] != "and") ||
                          saidPhrases.saysWhen(reach.saidResume));
    const std::size_t n = words.size();
    reach.from = reach.to = n;
    reach.namesAKind = (fragment.kind == Kind::opener && said[fragment.from] != "and" && said[fragment.from] != "or") ||
                       fragment.kind == Kind::number || fragment.kind == Kind::calendar;

    std::vector<std::string> plain;
    plain.reserve(n);
    for (const DictatedWord& w : words) plain.push_back(w.word);
    const Phrases sentence(plain, english);
    // The clause the fragment speaks of is of this sentence: never past where a new one began.
    std::size_t bound = 0;
    for (const ClauseStart& start : clauseStarts(words, english))
        if (start.kind == ClauseStart::Kind::subject || start.kind == ClauseStart::Kind::instruction)
            bound = start.word;
    const std::string_view first = said[fragment.from];

    const auto found = [&](std::size_t from, std::size_t to) {
        reach.from = from;
        reach.to = std::max(to, from + 1);
        return reach;
    };

    if (subjectAnew) {
        // The subject waited for a verb: the word it ends on, a word of content of no kind a phrase
        // says, is the one said anew. Anything else the reader cannot tell.
        const std::size_t last = n - 1;
        static constexpr std::string_view kPersons[] = {"i", "we", "you", "he", "she", "they", "it"};
        if (makesClause(std::vector<std::string>(plain.begin() + static_cast<std::ptrdiff_t>(bound), plain.end()), english))
            return std::nullopt;
        for (std::size_t k = bound; k < n; ++k)
            if (isAuxiliary(sentence.at(k)) || holdsVerb(sentence.at(k)) || isOneOf(sentence.at(k), kPersons))
                return std::nullopt;
        if (isFunctionWord(sentence.at(last)) || sentence.number(last) || isOneOf(sentence.at(last), kCalendarWords) ||
            isOneOf(sentence.at(last), kOpeners))
            return std::nullopt;
        return found(last, n);
    }

    switch (fragment.kind) {
        case Kind::none: break;
        case Kind::opener: {
            // The latest phrase with the same opening word, one of the same kind before another
            // ("for saturday for fifty guests" for "for sunday").
            const Kind saidKind = saidPhrases.contentKind(fragment.from + 1, fragment.to);
            // A place said anew takes with the place it replaces the places that tell where that
            // one is ("at the coffee shop on main street" for "at the library").
            const bool place = saidKind == Kind::none && isOneOf(first, kPlaceOpeners);
            const auto placeEnd = [&](std::size_t end) {
                while (place && end + 1 < n && isOneOf(sentence.at(end), kPlaceOpeners) && !sentence.endsPhrase(end + 1)) {
                    const std::size_t next = sentence.phraseEnd(end, 6);
                    if (sentence.contentKind(end + 1, next) != Kind::none) break;
                    end = next;
                }
                return end;
            };
            std::optional<std::pair<std::size_t, std::size_t>> latest;
            for (std::size_t k = n; k-- > bound;) {
                if (sentence.at(k) != first || k + 1 >= n) continue;
                if (first == "or") {
                    // The other of two things or places said again: "or" with what it joins, no
                    // clause of its own ("or we can wait").
                    std::vector<std::string> rest(plain.begin() + static_cast<std::ptrdiff_t>(k) + 1, plain.end());
                    if (makesClause(rest, english)) break;
                    const bool orPlace = isOneOf(sentence.at(k + 1), kOpeners);
                    if (!orPlace && sentence.endsPhrase(k + 1)) continue;
                    // The other thing goes with the phrases that tell which it is ("or the memoir | by
                    // that chef"), so none of them stays after the new one; a time or a count is a
                    // phrase of the clause's own ("or the cafe | on friday").
                    std::size_t end = sentence.phraseEnd(orPlace ? k + 1 : k, 6);
                    while (end + 1 < n && isOneOf(sentence.at(end), kOpeners) && sentence.at(end) != "and" &&
                           sentence.at(end) != "or" && !sentence.endsPhrase(end + 1)) {
                        const std::size_t next = sentence.phraseEnd(end, 6);
                        if (sentence.contentKind(end + 1, next) != Kind::none) break;
                        end = next;
                    }
                    return found(k, end);
                }
                if (first == "and") {
                    // "and the slides are done", "and book the room" join a clause, no thing of a
                    // list; "and eggs" names one, whatever verb the lexicon has for it.
                    std::vector<std::string> rest(plain.begin() + static_cast<std::ptrdiff_t>(k) + 1, plain.end());
                    if (makesClause(rest, english)) break;
                    if (sentence.verb(k + 1) && k + 2 < n && (opensNounPhrase(sentence.at(k + 2)) || isFunctionWord(sentence.at(k + 2))))
                        break;
                    if (sentence.endsPhrase(k + 1) && !sentence.verb(k + 1)) continue;
                } else if (sentence.endsPhrase(k + 1)) {
                    continue;
                }
                const std::size_t end = sentence.phraseEnd(k, 6);
                if (saidKind == Kind::none || sentence.contentKind(k + 1, end) == saidKind) return found(k, placeEnd(end));
                if (!latest) latest = std::pair{k, end};
            }
            if (latest) return found(latest->first, placeEnd(latest->second));
            // A place said anew with another opener ("by the lake" for "in the rose garden", "behind the
            // shed" for "to the side of the house"): the place the clause ends on gives way whole, with
            // the phrases that tell where it is, so no word of it stays in front of the new one.
            // Each names its place as a thing, with an article ("to maria", "by courier" say whom to and how).
            if (saidKind == Kind::none && (isOneOf(first, kPlaceOpeners) || first == "by") &&
                opensNounPhrase(saidPhrases.at(fragment.from + 1))) {
                const auto opensPlace = [&](std::size_t k) {
                    const std::string_view w = sentence.at(k);
                    return (isOneOf(w, kPlaceOpeners) || w == "by" || w == "to") && k + 1 < n &&
                           opensNounPhrase(sentence.at(k + 1)) && !sentence.endsPhrase(k + 1);
                };
                const auto reachesEnd = [&](std::size_t k) {
                    std::size_t end = k;
                    while (end < n && (opensPlace(end) || (sentence.at(end) == "of" && end + 1 < n))) {
                        const std::size_t next = sentence.phraseEnd(end, 6);
                        if (sentence.contentKind(end + 1, next) != Kind::none) return false;
                        end = next;
                    }
                    return end == n;
                };
                std::optional<std::size_t> start;
                for (std::size_t k = n; k-- > bound && !sentence.verb(k);)
                    if (opensPlace(k) && reachesEnd(k)) start = k;
                if (start) return found(*start, n);
            }
            // "arrives tomorrow" for "on monday": a day said after an opener is the day's phrase.
            if (fragment.to == fragment.from + 2 && isOneOf(said[fragment.from + 1], kDayWords)) {
                for (std::size_t k = n; k-- > bound;) {
                    if (!isOneOf(sentence.at(k), kDayWords) || sentence.verb(k)) continue;
                    std::size_t start = k;
                    if (start > bound && isOneOf(sentence.at(start - 1), kCalendarLeads)) --start;
                    if (start > bound && isOneOf(sentence.at(start - 1), kOpeners) && sentence.at(start - 1) != "and") --start;
                    return found(start, k + 1);
                }
            }
            // "meet at five" for "at six": a number said after an opener is the number's phrase.
            if (saidPhrases.number(fragment.from + 1)) {
                for (std::size_t k = n; k-- > bound;)
                    if (sentence.number(k) && k > 0 && isOneOf(sentence.at(k - 1), kOpeners) && sentence.at(k - 1) != "and") {
                        std::size_t start = sentence.numberStart(k, bound);
                        if (start > bound && isOneOf(sentence.at(start - 1), kOpeners)) return found(start - 1, sentence.numberEnd(start));
                    }
            }
            // "by one" for "at noon", "after lunch" for "before lunch": a time said with another
            // word that tells when replaces the latest time the clause tells so.
            if (isOneOf(first, kTimeOpeners) && saidPhrases.tellsTime(fragment.from + 1, fragment.to)) {
                for (std::size_t k = n; k-- > bound;) {
                    if (!isOneOf(sentence.at(k), kTimeOpeners) || k + 1 >= n || sentence.endsPhrase(k + 1)) continue;
                    const std::size_t end = sentence.phraseEnd(k, 6);
                    if (sentence.tellsTime(k + 1, end)) return found(k, end);
                }
            }
            break;
        }
        case Kind::number:
            for (std::size_t k = n; k-- > bound;) {
                if (!sentence.number(k)) continue;
                std::size_t start = sentence.numberStart(k, bound);
                // The thing it counts goes with it where the fragment names its own.
                const bool countsOwn = fragment.to > fragment.from && !saidPhrases.number(fragment.to - 1);
                const bool countsOf = saidPhrases.countsOf(fragment.from);
                const std::size_t end = countsOwn ? sentence.countEnd(start, countsOf) : sentence.numberEnd(start);
                // "a dozen", "a hundred": the article is the count's own.
                if (start > bound && (sentence.at(start - 1) == "a" || sentence.at(start - 1) == "an")) --start;
                return found(start, end);
            }
            break;
        case Kind::calendar: {
            const bool ownLead = isOneOf(first, kCalendarLeads) || isOneOf(first, kWholeTimes);
            // A date said whole takes the clause's whole date: its day of the month said before the
            // month ("the third of june"), or that day alone ("on the third"), never an ordinal that
            // says which thing ("the third floor").
            const bool wholeDate = saidPhrases.wholeDateEnd(fragment.from) > fragment.from;
            for (std::size_t k = n; k-- > bound;) {
                if (const std::size_t day = sentence.dayOfMonthStart(k);
                    wholeDate && day <= k && day >= bound && (k + 1 == n || sentence.endsPhrase(k + 1))) {
                    // ...with the month said before it ("march the third").
                    const bool month = day > bound && isOneOf(sentence.at(day - 1), kMonths);
                    return found(month ? day - 1 : day, k + 1);
                }
                if (!isOneOf(sentence.at(k), kCalendarWords) || sentence.verb(k)) continue;
                std::size_t start = k;
                // "monday morning" is one time.
                while (start > bound && isOneOf(sentence.at(start - 1), kCalendarWords)) --start;
                if (ownLead && start > bound && isOneOf(sentence.at(start - 1), kCalendarLeads)) --start;
                if (wholeDate && isOneOf(sentence.at(start), kMonths) && start >= bound + 2 && sentence.at(start - 1) == "of" &&
                    sentence.dayOfMonthStart(start - 2) >= bound && sentence.dayOfMonthStart(start - 2) < start - 1)
                    start = sentence.dayOfMonthStart(start - 2);
                return found(start, sentence.dateEnd(k + 1));
            }
            break;
        }
        case Kind::thing: {
            // A list said anew from a thing the clause named ("the tent the stove and the lantern"
            // for "the tent and the stove"): the clause's list from that thing gives way to it.
            const bool saidList = std::any_of(said.begin() + static_cast<std::ptrdiff_t>(fragment.from),
                                              said.begin() + static_cast<std::ptrdiff_t>(fragment.to),
                                              [](const std::string& w) { return w == "and" || w == "or"; });
            for (std::size_t k = n; saidList && fragment.from + 1 < said.size() && k-- > bound;) {
                if (sentence.at(k) != said[fragment.from] || sentence.at(k + 1) != said[fragment.from + 1]) continue;
                std::size_t end = sentence.phraseEnd(k, 5);
                while (end + 1 < n) {
                    const std::size_t item = sentence.at(end) == "and" || sentence.at(end) == "or" ? end + 1 : end;
                    if (!opensNounPhrase(sentence.at(item)) || item + 1 >= n || sentence.endsPhrase(item + 1)) break;
                    end = sentence.phraseEnd(item, 5);
                }
                return found(k, end);
            }
            // The same thing named with other words that describe it ("the laminate worktop" for "the
            // oak worktop"): the whole phrase that named it gives way, so none of its describing words
            // stay in front of the new ones. The noun decides, whatever the lexicon knows of it. Things
            // named one after another are no one thing.
            if (const std::size_t headEnd = saidPhrases.phraseEnd(fragment.from, 5);
                headEnd >= fragment.from + 3 &&
                std::none_of(said.begin() + static_cast<std::ptrdiff_t>(fragment.from) + 1,
                             said.begin() + static_cast<std::ptrdiff_t>(headEnd),
                             [](const std::string& w) { return opensNounPhrase(w); })) {
                const std::string_view head = said[headEnd - 1];
                for (std::size_t k = n; !isFunctionWord(head) && k-- > bound + 1;) {
                    if (!isFormOf(sentence.at(k), head) || sentence.verb(k)) continue;
                    std::size_t start = k;
                    while (start > bound && k - start < 3 && !isFunctionWord(sentence.at(start - 1)) &&
                           !sentence.endsPhrase(start - 1) && !sentence.number(start - 1) &&
                           !isOneOf(sentence.at(start - 1), kCalendarWords))
                        --start;
                    if (start == k || start == bound || !opensNounPhrase(sentence.at(start - 1))) break;
                    return found(start - 1, k + 1);
                }
            }
            // A thing that counts or dates says again the latest thing that does, wherever it
            // stands ("agreed to a ten percent discount" for "a fifteen percent discount").
            const Kind saidKind = saidPhrases.contentKind(fragment.from, fragment.to);
            for (std::size_t k = n; saidKind != Kind::none && k-- > bound;) {
                if (!opensNounPhrase(sentence.at(k)) || k + 1 >= n || sentence.endsPhrase(k + 1)) continue;
                const std::size_t end = sentence.phraseEnd(k, 5);
                if (sentence.contentKind(k + 1, end) == saidKind) return found(k, end);
            }
            // ...or a count said with no article, which no opener governs ("pick up six bagels" for
            // "a dozen bagels").
            for (std::size_t k = n; saidKind == Kind::number && k-- > bound;) {
                if (!sentence.number(k)) continue;
                std::size_t start = sentence.numberStart(k, bound);
                if (start > 0 && (isOneOf(sentence.at(start - 1), kOpeners) || opensNounPhrase(sentence.at(start - 1)))) break;
                return found(start, sentence.countEnd(start, saidPhrases.countsOf(fragment.from + 1)));
            }
            // A name the clause ends on is the thing it names ("is going to be kevin").
            if (const std::size_t last = n - 1; last > bound && !isFunctionWord(sentence.at(last)) && !sentence.verb(last) &&
                                                !sentence.number(last) && !isOneOf(sentence.at(last), kCalendarWords)) {
                const LexicalSenses senses = english.senses(sentence.at(last));
                const bool unknown = senses.verbSenses == 0 && senses.nounSenses == 0 && senses.adjectiveSenses == 0;
                if ((last < capitalised.size() && capitalised[last]) || unknown) return found(last, n);
            }
            // The latest thing named as an object, not one an opener governs ("the blue paint for
            // the hallway" for "the green one"), nor the subject of a tensed verb ("the client agreed").
            std::optional<std::pair<std::size_t, std::size_t>> governedLast;
            for (std::size_t k = n; k-- > bound;) {
                if (!opensNounPhrase(sentence.at(k)) || k + 1 >= n || sentence.endsPhrase(k + 1)) continue;
                if (k > 0 && isOneOf(sentence.at(k - 1), kOpeners) && sentence.at(k - 1) != "and") {
                    // ...unless no other is: the thing the clause ends on ("go with the grey").
                    if (const std::size_t end = sentence.phraseEnd(k, 5); end == n && !governedLast) governedLast = std::pair{k, end};
                    continue;
                }
                const std::size_t end = sentence.phraseEnd(k, 5);
                // "half a pill": the share goes with the thing it is of.
                if (k > bound && (sentence.at(k) == "a" || sentence.at(k) == "an") && isOneOf(sentence.at(k - 1), kShares))
                    return found(k - 1, end);
                bool subject = false;
                // The verb may be the word the phrase ends before ("the team dinner | is friday").
                for (std::size_t j = k + 1; j <= end && j < n && !subject; ++j)
                    subject = sentence.verb(j) && j + 1 < n && isTensedVerb(sentence.at(j), english);
                if (subject) continue;
                return found(k, end);
            }
            if (governedLast) return found(governedLast->first, governedLast->second);
            break;
        }
        case Kind::keepOne: {
            // The things kept, one of them named in the list: the whole list gives way to them. Each
            // is named by the word it ends on ("just apples and pears").
            const auto keptSaid = [&](std::string_view word) {
                for (std::size_t j = fragment.from + 1; j < fragment.to; ++j) {
                    const bool itemEnds = j + 1 == fragment.to || said[j + 1] == "and" || said[j + 1] == "or";
                    if (itemEnds && !isFunctionWord(said[j]) && isFormOf(word, said[j])) return true;
                }
                return false;
            };
            for (std::size_t k = n; k-- > bound;) {
                if (isFunctionWord(sentence.at(k)) || !keptSaid(sentence.at(k))) continue;
                std::size_t start = itemStart(sentence, words, k, bound, english);
                while (start > bound + 1 && (sentence.at(start - 1) == "and" || sentence.at(start - 1) == "or"))
                    start = itemStart(sentence, words, start - 2, bound, english);
                while (start > bound && words[start].markBefore && !sentence.verb(start - 1) &&
                       !sentence.endsPhrase(start - 1))
                    start = itemStart(sentence, words, start - 1, bound, english);
                start = listStart(sentence, words, start, bound, english);
                // A thing goes with what it is of ("a roll of string"); a day is whole, and a time
                // said after it ("next week") is the clause's own.
                const auto thingEnd = [&](std::size_t from) {
                    if (isOneOf(sentence.at(from), kDayWords)) return from + 1;
                    std::size_t end = sentence.phraseEnd(from, 5);
                    while (end + 1 < n && sentence.at(end) == "of" && !sentence.endsPhrase(end + 1))
                        end = sentence.phraseEnd(end, 5);
                    return end;
                };
                std::size_t end = thingEnd(k);
                while (end + 1 < n && (sentence.at(end) == "and" || sentence.at(end) == "or") &&
                       !sentence.endsPhrase(end + 1))
                    end = thingEnd(end + 1);
                return found(start, end);
            }
            // A thing or a name the list does not hold ("invite the whole team scratch that just
            // lisa"): what the latest verb takes gives way to it, its things and names joined by
            // "and" or "or", up to a phrase of the clause ("to lunch"), which stays.
            // A word of its own with no article is a thing too ("just milk").
            const Kind keptKind = readFragment(saidPhrases, fragment.from + 1, false, english).kind;
            const bool bareThing = (keptKind == Kind::none || keptKind == Kind::word) && !isFunctionWord(said[fragment.from + 1]) &&
                                   !saidPhrases.number(fragment.from + 1);
            if (keptKind == Kind::name || keptKind == Kind::thing || keptKind == Kind::described || bareThing) {
                // A thing kept is what the speaker now wants, taken back or not: the command goes.
                reach.namesAKind = true;
                for (std::size_t k = n; k-- > bound;) {
                    if (!takesThing(sentence, k, bound, english)) continue;
                    std::size_t from = k + 1;
                    if (isOneOf(sentence.at(from), kParticles)) ++from;  // "pick up"
                    const std::size_t end = objectEnd(sentence, words, from);
                    // A last word the lexicon reads as a verb, with nothing after it, may close a
                    // list ("buy bread and eggs"): the verb before it is read.
                    if (end == from && k + 1 == n) continue;
                    if (end == from || end - k > kObjectWords) break;
                    if (end < n && (!isOneOf(sentence.at(end), kOpeners) || sentence.at(end) == "and")) break;
                    return found(from, end);
                }
            }
            break;
        }
        case Kind::word: {
            // A thing named bare after its verb ("make lemon bars" for "brownies") goes whole.
            if (const std::size_t start = bareThingEndingAt(sentence, n, bound, english); start + 1 < n)
                return found(start, n);
            // The word the clause ends on, of the same part of speech and no verb there ("the bow
            // will be silver" for "gold"); anything else it cannot tell.
            const std::size_t last = n - 1;
            if (last < bound || sentence.verb(last) || isFunctionWord(sentence.at(last)) || sentence.number(last)) break;
            const LexicalSenses was = english.senses(sentence.at(last));
            const LexicalSenses now = english.senses(first);
            if ((was.adjectiveSenses > 0 && now.adjectiveSenses > 0) || (was.nounSenses > 0 && now.nounSenses > 0))
                return found(last, n);
            // A name the lexicon does not hold, said bare after its verb or opener ("shadowing
            // marcus"), for one it holds as a noun alone ("helen"): a name said anew.
            if (namedBare(sentence, last, bound, english) && isNameLike(was) && isNameLike(now)) return found(last, n);
            break;
        }
        case Kind::described: {
            // The same thing said with another word that describes it ("white caulk" for "clear
            // caulk"): the words that describe it in the clause give way, its article stays. Where the
            // clause does not name it, nothing is replaced.
            const std::string_view noun = said[fragment.to - 1];
            for (std::size_t k = n; k-- > bound;) {
                if (!isFormOf(sentence.at(k), noun)) continue;
                std::size_t start = k;
                while (start > bound && !isFunctionWord(sentence.at(start - 1)) && !sentence.endsPhrase(start - 1) &&
                       !sentence.verb(start - 1) && !sentence.number(start - 1) && k - start < 3)
                    --start;
                if (start < k) return found(start, k + 1);
                break;
            }
            // Another thing described, which the clause ends on bare after its verb or opener ("in
            // dark green" for "navy blue"): it gives way whole.
            if (const std::size_t start = bareThingEndingAt(sentence, n, bound, english);
                start + 2 == n && english.senses(sentence.at(start)).adjectiveSenses > 0)
                return found(start, n);
            return std::nullopt;
        }
        case Kind::name:
            // The name a clause ends on bare after its verb or opener, which the lexicon may hold as a
            // noun alone ("shadowing helen" for "marcus").
            if (const std::size_t last = n - 1; namedBare(sentence, last, bound, english) &&
                                                isNameLike(english.senses(sentence.at(last))))
                return found(last, n);
            for (std::size_t k = n; k-- > std::max<std::size_t>(bound, 1);) {
                if (isFunctionWord(sentence.at(k)) || sentence.verb(k)) continue;
                const LexicalSenses senses = english.senses(sentence.at(k));
                const bool unknown = senses.verbSenses == 0 && senses.nounSenses == 0 && senses.adjectiveSenses == 0;
                if ((k < capitalised.size() && capitalised[k]) || unknown) return found(k, k + 1);
            }
            break;
    }
    return reach;
}

}  // namespace take_back_fragments
}  // namespace

std::optional<FragmentReach> fragmentReach(const std::vector<DictatedWord>& words,
                                           const std::vector<bool>& capitalised,
                                           const std::vector<std::string>& said, bool saidCapitalised,
                                           const EnglishSources& english) {
    auto reach = take_back_fragments::reachOf(words, capitalised, said, saidCapitalised, english);
    // "that's three" with no value of its kind before it says something of its own: it replaces
    // nothing, and every word before it stays.
    if (reach && !reach->replaces() && take_back_fragments::valueLeadLength(said) > 0) {
        reach->saidFrom = 0;
        reach->clauseOfItsOwn = true;
    }
    return reach;
}

bool isCalendarWord(std::string_view word) { return take_back_fragments::isOneOf(word, take_back_fragments::kCalendarWords); }

}  // namespace vantrel::text
