#include "polish/CalendarWords.h"

#include "polish/MeasureWords.h"
#include "polish/WordContext.h"

#include <array>

namespace vantrel::calendar {
namespace {

constexpr std::array<std::string_view, 7> kDayNames{
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
};

constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

// Words before "may", "march" or "august" that make it the month: "in may", "the first of march",
// "since august".
constexpr std::array<std::string_view, 13> kMonthLeadIns{
    "in", "of", "since", "until", "till", "by", "during", "from", "through", "before", "after", "around", "mid",
};

// Before the month too, but only where no determiner makes them part of a noun phrase: "last
// march", "early may", not "the last march of the war" or "an early march".
constexpr std::array<std::string_view, 4> kTimeQualifiers{"last", "next", "early", "late"};
constexpr std::array<std::string_view, 15> kNounDeterminers{
    "a", "an", "the", "this", "that", "my", "your", "our", "his", "her", "its", "their", "every", "each", "another",
};

// "this may" is as often the subject and its verb ("this may take a while") and "this august" a
// quality ("this august body"): the month only where the clause ends, a date follows or a new
// clause begins ("this may we travel").
constexpr std::array<std::string_view, 8> kClauseSubjects{"i", "we", "you", "they", "he", "she", "it", "there"};

// A subject, a modal or an auxiliary before "may" or "march" makes it the verb, whatever follows:
// "you may 5 times", "they will march", "let us march".
constexpr std::array<std::string_view, 37> kVerbTakers{
    "i",     "you",    "we",       "they",      "he",      "she",   "it",      "this",   "that",  "there",
    "who",   "which",  "us",       "will",      "would",   "shall", "should",  "can",    "could", "may",
    "might", "must",   "do",       "does",      "did",     "don't", "doesn't", "didn't", "won't", "wouldn't",
    "can't", "cannot", "couldn't", "shouldn't", "mustn't", "not",   "let's",
};

// Before "may" or "march", a plural noun that opens its clause, or follows a determiner, is a
// subject and the word its verb: "soldiers march", "the protesters march", "our teams may". A
// plural after another word may as well be a verb in "s" ("it opens march 3").
constexpr std::array<std::string_view, 17> kDeterminers{
    "the", "these", "those", "our",  "their", "your", "my",  "his",     "her",
    "its", "all",   "both",  "many", "some",  "most", "few", "several",
};

// Days of the month said as ordinal words ("may fifth"); compound ones come written ("21st").
constexpr std::array<std::string_view, 21> kOrdinalDays{
    "first",     "second",    "third",       "fourth",     "fifth",      "sixth",      "seventh",
    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth", "fourteenth",
    "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth",  "thirtieth",
};

std::size_t leadingDigits(std::string_view word) {
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
    return digits;
}

// "5" or "21": a day of the month written as a bare number, which may as well count something.
bool isBareDay(std::string_view word) {
    const std::size_t digits = leadingDigits(word);
    return digits > 0 && digits <= 2 && digits == word.size();
}

}  // namespace

bool isDayName(std::string_view word) { return isOneOf(word, kDayNames); }

bool isMonthName(std::string_view word) { return isOneOf(word, kMonthNames); }

bool isDateNumber(std::string_view word) {
    if (isOneOf(word, kOrdinalDays)) return true;
    const std::size_t digits = leadingDigits(word);
    if (digits == 0) return false;
    const std::string_view rest = word.substr(digits);
    if (digits == 4) return rest.empty();
    if (digits > 2) return false;
    const int day = digits == 1 ? word[0] - '0' : (word[0] - '0') * 10 + (word[1] - '0');
    return day >= 1 && day <= 31 && (rest.empty() || rest == "st" || rest == "nd" || rest == "rd" || rest == "th");
}

bool takesVerb(std::string_view previous) { return isOneOf(previous, kVerbTakers); }

bool namesMonth(std::string_view month, const MonthNeighbours& around) {
    if (month != "may" && month != "march" && month != "august") return true;
    const auto& [beforePrevious, previous, next, afterNext] = around;
    // "may the 4th", "august the third".
    const bool dateAfter = isDateNumber(next) || (next == "the" && isDateNumber(afterNext));
    if (previous == "this")
        return !isOneOf(beforePrevious, kNounDeterminers) &&
               (next.empty() || dateAfter || isOneOf(next, kClauseSubjects));
    if (isOneOf(previous, kTimeQualifiers)) return !isOneOf(beforePrevious, kNounDeterminers);
    if (month != "august" && takesVerb(previous)) return false;
    if (isOneOf(previous, kMonthLeadIns)) return true;
    // "from march to may": no verb follows "to" as "may" or "august" ("to march" may be one).
    if (previous == "to" && month != "march") return true;
    // "we met august 3", "i love august": as an adjective "august" comes before its noun.
    if (month == "august") return dateAfter || next.empty();
    if (!dateAfter) return false;
    if (looksPlural(previous) && !isMeasureWord(previous) &&
        (beforePrevious.empty() || isOneOf(beforePrevious, kDeterminers)))
        return false;
    // "march 2 miles", "march 20 blocks": the number counts the word after it.
    return !(isBareDay(next) && countsNounAfterNumber(afterNext));
}

}  // namespace vantrel::calendar
