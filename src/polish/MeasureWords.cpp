#include "polish/MeasureWords.h"

#include "polish/WordContext.h"

#include <array>

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 40> kMeasureWords{
    "minute", "minutes", "hour",   "hours",   "day",     "days",    "week",    "weeks",  "month",  "months",
    "year",   "years",   "second", "seconds", "dollar",  "dollars", "cent",    "cents",  "buck",   "bucks",
    "pound",  "pounds",  "euro",   "euros",   "mile",    "miles",   "meter",   "meters", "foot",   "feet",
    "inch",   "inches",  "page",   "pages",   "percent", "degree",  "degrees", "piece",  "pieces", "point",
};

// Plurals that do not end in "s".
constexpr std::array<std::string_view, 8> kIrregularPlurals{
    "people", "men", "women", "children", "feet", "teeth", "mice", "geese",
};

// Verbs in "s" that follow a date or a time as its subject; by their form alone they pass for plurals.
constexpr std::array<std::string_view, 8> kTimeSubjectVerbs{
    "works", "suits", "sounds", "fits", "seems", "looks", "helps", "matters",
};

}  // namespace

bool isMeasureWord(std::string_view word) { return isOneOf(word, kMeasureWords); }

bool looksPlural(std::string_view word) {
    if (isOneOf(word, kIrregularPlurals)) return true;
    if (word.size() < 4 || !word.ends_with('s') || word.ends_with("'s")) return false;
    return !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is");
}

bool countsNounAfterNumber(std::string_view word) {
    return isMeasureWord(word) || (looksPlural(word) && !isOneOf(word, kTimeSubjectVerbs));
}

}  // namespace vantrel
