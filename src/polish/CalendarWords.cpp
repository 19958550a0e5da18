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

// Words before "may" or "march" that make it the month: "in may", "the first of march", "by may".
constexpr std::array<std::string_view, 15> kMonthLeadIns{
    "in",   "of",  "since", "until", "till", "by",      "during", "early",
    "late", "mid", "next",  "last",  "from", "through", "before",
};

// A subject, a modal or an auxiliary before "may" or "march" makes it the verb, whatever follows:
// "you may 5 times", "they will march", "let us march".
constexpr std::array<std::string_view, 37> kVerbTakers{
    "i",     "you",    "we",       "they",      "he",      "she",   "it",      "this",   "that",  "there",
    "who",   "which",  "us",       "will",      "would",   "shall", "should",  "can",    "could", "may",
    "might", "must",   "do",       "does",      "did",     "don't", "doesn't", "didn't", "won't", "wouldn't",
    "can't", "cannot", "couldn't", "shouldn't", "mustn't", "not",   "let's",
};

// Before "august", words that grade or introduce a quality: "an august institution", "the most
// august body". The month is neither graded nor, alone, brought in by "an".
constexpr std::array<std::string_view, 9> kQualityLeadIns{
    "a", "an", "most", "more", "very", "so", "such", "truly", "quite",
};

// Before "may" or "march", a determiner and a plural noun make a subject, and the word its verb:
// "the protesters march", "our teams may". A plural alone may as well be a verb in "s" ("it
// opens march 3").
constexpr std::array<std::string_view, 17> kDeterminers{
    "the", "these", "those", "our",  "their", "your", "my",  "his",     "her",
    "its", "all",   "both",  "many", "some",  "most", "few", "several",
};

// What "august" dignifies: people of standing, their bodies and their halls. The month rarely
// qualifies these ("the August meeting", "the August figures" stay the month).
constexpr std::array<std::string_view, 24> kDignifiedNouns{
    "members",  "member",    "body",       "bodies",  "institution", "institutions", "assembly", "gathering",
    "presence", "personage", "personages", "hall",    "halls",       "chamber",      "chambers", "society",
    "academy",  "tradition", "traditions", "lineage", "dignitaries", "surroundings", "ranks",    "guests",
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
    const auto& [beforePrevious, previous, next, afterNext] = around;
    if (month == "august") {
        if (isDateNumber(next) || next.empty() || isOneOf(previous, kMonthLeadIns)) return true;
        return !isOneOf(previous, kQualityLeadIns) && !isOneOf(next, kDignifiedNouns);
    }
    if (month != "may" && month != "march") return true;
    if (takesVerb(previous)) return false;
    if (isOneOf(previous, kMonthLeadIns)) return true;
    if (!isDateNumber(next)) return false;
    if (looksPlural(previous) && !isMeasureWord(previous) && isOneOf(beforePrevious, kDeterminers)) return false;
    // "march 2 miles", "march 20 blocks": the number counts the word after it.
    return !(isBareDay(next) && countsNounAfterNumber(afterNext));
}

}  // namespace vantrel::calendar
