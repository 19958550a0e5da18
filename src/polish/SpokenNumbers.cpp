#include "polish/SpokenNumbers.h"

#include "polish/CalendarWords.h"
#include "polish/LetterTokens.h"
#include "polish/MeasureWords.h"
#include "polish/PatternRule.h"
#include "polish/PhoneNumbers.h"
#include "polish/PolishUtilities.h"
#include "polish/WordContext.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <array>
#include <optional>
#include <vector>

namespace vantrel {
namespace {

// An amount of money is written between these two noncharacters while the later rows run, so no
// row takes its digits for a bare number; they become "$" and nothing at the end. Noncharacters
// never occur in interchanged text, so a sign the user wrote ("¤") is left alone.
#define VANTREL_MONEY_OPEN "\xEF\xB7\x90"   // U+FDD0
#define VANTREL_MONEY_CLOSE "\xEF\xB7\x91"  // U+FDD1
constexpr UChar kMoneyOpen = 0xFDD0;
constexpr UChar kMoneyClose = 0xFDD1;
// Number words that must stay words are held between these two while the later rows run.
#define VANTREL_WORDS_OPEN "\xEF\xB7\x92"   // U+FDD2
#define VANTREL_WORDS_CLOSE "\xEF\xB7\x93"  // U+FDD3
constexpr UChar kWordsOpen = 0xFDD2;
constexpr UChar kWordsClose = 0xFDD3;

// A row runs only when its keyword occurs in the case-folded text (a cheap test before the
// pattern); an empty keyword always runs.
struct NumberRule {
    std::string_view keyword;
    std::string_view pattern;
    std::string_view replacement;
};

// "a hundred dollars" is a hundred of them ("I paid $100"); "a hundred dollar bill" keeps its article
// ("a $100 bill"), so only the plural takes the "a" into the amount.
constexpr std::array<NumberRule, 11> kMoneyPhrases{{
    {"dollar", R"(\bfive\s+dollars?\b)", VANTREL_MONEY_OPEN "5" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bten\s+dollars?\b)", VANTREL_MONEY_OPEN "10" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\btwenty\s+dollars?\b)", VANTREL_MONEY_OPEN "20" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bfifty\s+dollars?\b)", VANTREL_MONEY_OPEN "50" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\btwo\s+hundred\s+dollars?\b)", VANTREL_MONEY_OPEN "200" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bthree\s+hundred\s+dollars?\b)", VANTREL_MONEY_OPEN "300" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\ba\s+hundred\s+dollars\b)", VANTREL_MONEY_OPEN "100" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bhundred\s+dollars?\b)", VANTREL_MONEY_OPEN "100" VANTREL_MONEY_CLOSE},
    {"buck", R"(\bfive\s+bucks?\b)", VANTREL_MONEY_OPEN "5" VANTREL_MONEY_CLOSE},
    {"cent", R"(\bfifty\s+cents?\b)", VANTREL_MONEY_OPEN "0.50" VANTREL_MONEY_CLOSE},
    {"grand", R"(\btwo\s+grand\b)", VANTREL_MONEY_OPEN "2000" VANTREL_MONEY_CLOSE},
}};

// The number words, in the order of their values.
constexpr std::array<std::pair<std::string_view, int>, 28> kNumberWordValues{{
    {"zero", 0},      {"one", 1},       {"two", 2},       {"three", 3},    {"four", 4},     {"five", 5},
    {"six", 6},       {"seven", 7},     {"eight", 8},     {"nine", 9},     {"ten", 10},     {"eleven", 11},
    {"twelve", 12},   {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17},
    {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},  {"forty", 40},   {"fifty", 50},
    {"sixty", 60},    {"seventy", 70},  {"eighty", 80},   {"ninety", 90},
}};

constexpr std::string_view kNumberWordPattern =
    R"(\b(zero|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)\b)";

// "one" counts something when one of these follows it or precedes it.
constexpr std::array<std::string_view, 19> kOneNumericFollowers{
    "hundred", "thousand", "million", "billion", "point", "half", "quarter", "third",   "percent", "dollar",
    "dollars", "buck",     "bucks",   "cent",    "cents", "am",   "pm",      "o'clock", "thirty",
};
constexpr std::array<std::string_view, 29> kOneNumericLeadIns{
    "page",  "number", "step",  "version",  "chapter", "room",   "level",   "grade",  "minus",   "plus",
    "times", "gate",   "floor", "platform", "track",   "season", "episode", "phase",  "part",    "day",
    "week",  "option", "item",  "line",     "row",     "column", "slide",   "figure", "section",
};

constexpr std::array<NumberRule, 3> kMagnitudes{{
    {"point", R"(\b([0-9]+)\s+point\s+([0-9]+)\s+(million|billion|thousand)\b)", "$1.$2 $3"},
    // Not the decimals of "1.5 thousand", which the row above already wrote.
    {"thousand", R"((?<![0-9.,])\b([0-9]+)\s+thousand\b)", "$1,000"},
    {"hundred", R"((?<![0-9.,])\b([0-9]+)\s+hundred\b)", "$100"},
}};

// An amount as the earlier passes write it: "5,000", "1.5", "25". The whole of it takes the sign;
// "5,000 dollars" must not become "5,$000".
#define VANTREL_AMOUNT "[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+(?:\\.[0-9]+)?"
constexpr std::array<NumberRule, 8> kAmountsAndClock{{
    {"dollar", R"((?<![0-9.,])\b()" VANTREL_AMOUNT R"()\s+dollars?\b)", VANTREL_MONEY_OPEN "$1" VANTREL_MONEY_CLOSE},
    {"buck", R"((?<![0-9.,])\b()" VANTREL_AMOUNT R"()\s+bucks?\b)", VANTREL_MONEY_OPEN "$1" VANTREL_MONEY_CLOSE},
    {"%", R"(\b([0-9]+)\s*%\b)", "$1%"},
    {"percent", R"((?<![0-9.,])\b()" VANTREL_AMOUNT R"()\s+percent\b)", "$1%"},
    {":", R"(\b([0-9]{1,2})\s*:\s*([0-9]{2})\s*(am|pm)\b)", "$1:$2 $3"},
    {"m", R"(\b([0-9]+)\s+(am|pm)\b)", "$1 $2"},
    {"noon", R"(\bnoon\b)", "12 PM"},
    {"midnight", R"(\bmidnight\b)", "12 AM"},
}};
#undef VANTREL_AMOUNT

constexpr std::array<NumberRule, 3> kClockPhrases{{
    {"quarter", R"(\bquarter\s+past\s+([0-9]+)\b)", "$1:15"},
    {"half", R"(\bhalf\s+past\s+([0-9]+)\b)", "$1:30"},
    {"clock", R"(\b([0-9]+)\s+o'clock\b)", "$1:00"},
}};

#define VANTREL_MONTHS "January|February|March|April|May|June|July|August|September|October|November|December"
constexpr std::array<NumberRule, 4> kDates{{
    {"twentieth", R"(\b()" VANTREL_MONTHS R"()\s+twentieth\b)", "$1 20"},
    {"twentieth", R"(\bthe\s+twentieth\s+of\s+()" VANTREL_MONTHS R"()\b)", "$1 20"},
    // Ordinals the compound pass wrote ("May 21st", "the 31st of May") are dates like the rows above.
    {"", R"(\b()" VANTREL_MONTHS R"()\s+([1-9]|[12][0-9]|3[01])(?:st|nd|rd|th)\b)", "$1 $2"},
    {"the", R"(\bthe\s+([1-9]|[12][0-9]|3[01])(?:st|nd|rd|th)\s+of\s+()" VANTREL_MONTHS R"()\b)", "$2 $1"},
}};
#undef VANTREL_MONTHS

constexpr std::array<NumberRule, 8> kFractionsAndPlacings{{
    {"half", R"(\b(?:one|1)\s+half\b)", "1/2"},
    {"quarter", R"(\b(?:one|1)\s+quarter\b)", "1/4"},
    {"quarters", R"(\b(?:three|3)\s+quarters\b)", "3/4"},
    {"third", R"(\b(?:one|1)\s+third\b)", "1/3"},
    {"thirds", R"(\b(?:two|2)\s+thirds\b)", "2/3"},
    // "in the first place" says why or from the start, not a placing: its words stay.
    {"place", R"((?<!\bin\sthe\s)\bfirst\s+place\b)", "1st place"},
    {"place", R"((?<!\bin\sthe\s)\bsecond\s+place\b)", "2nd place"},
    {"place", R"((?<!\bin\sthe\s)\bthird\s+place\b)", "3rd place"},
}};

icu::UnicodeString applyRules(icu::UnicodeString text, std::span<const NumberRule> rules) {
    icu::UnicodeString fold = folded(text);
    for (const auto& rule : rules) {
        if (!rule.keyword.empty() && fold.indexOf(text::fromUtf8(rule.keyword)) < 0) continue;
        auto regex = Regex::cached(rule.pattern, kRegexCaseInsensitive);
        if (!regex) continue;
        icu::UnicodeString next = regex->replacingAll(text, text::fromUtf8(rule.replacement));
        if (next != text) {
            text = std::move(next);
            fold = folded(text);
        }
    }
    return text;
}

std::optional<int> numberWordValue(const icu::UnicodeString& word) {
    const std::string lower = text::toUtf8(text::lowercased(word));
    for (const auto& [name, value] : kNumberWordValues)
        if (name == lower) return value;
    return std::nullopt;
}

// ---- Compound numbers ----------------------------------------------------------------------

using Token = LetterToken;

// Words after which two numbers name a year (a month's name does too, see `monthBefore`).
constexpr std::array<std::string_view, 16> kYearLeadIns{
    "in",    "since", "of",     "year", "until",  "till",   "from",   "before",
    "after", "circa", "during", "back", "summer", "winter", "spring", "autumn",
};

// Words of change: "by" or "from" a few words after one ("went up by", "dropped from", "increase
// the budget by") is followed by a difference or a starting amount, not a date or a time.
constexpr std::array<std::string_view, 44> kChangeWords{
    "up",     "down",  "increase", "increased", "increases", "decrease", "decreased",  "decreases", "rise",
    "rose",   "risen", "rises",    "grow",      "grew",      "grown",    "grows",      "fall",      "fell",
    "fallen", "falls", "drop",     "dropped",   "drops",     "climbed",  "jumped",     "cut",       "raise",
    "raised", "lower", "lowered",  "reduce",    "reduced",   "multiply", "multiplied", "divide",    "divided",
    "more",   "less",  "fewer",    "higher",    "ahead",     "behind",   "exceeded",   "shrank",
};
constexpr std::size_t kChangeReach = 3;

// Scale words a number below a thousand may carry after it.
constexpr std::array<std::string_view, 3> kLargeScales{"thousand", "million", "billion"};

class CompoundParser {
public:
    CompoundParser(const icu::UnicodeString& text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

    struct Parsed {
        long long value;
        std::size_t end;  // one past the last token used
        std::size_t words;
        bool isYear;
    };

    bool joined(std::size_t i, bool hyphenAllowed) const { return followsWithBlanks(text_, tokens_, i, hyphenAllowed); }

    std::optional<Parsed> parseAt(std::size_t i) const {
        auto first = belowThousand(i);
        if (!first) return std::nullopt;
        Parsed p{first->value, first->end, first->words, false};
        if (joined(p.end, false) && word(p.end) == "thousand") {
            p.value *= 1000;
            p.words += 1;
            p.end += 1;
            std::size_t next = p.end;
            if (joined(next, false) && word(next) == "and" && joined(next + 1, false)) ++next;
            // "two thousand ten thousand people": a number with a scale of its own starts after
            // the first one ("in the year two thousand, ten thousand people came").
            if (joined(next, false))
                if (auto rest = belowThousand(next);
                    rest && !(joined(rest->end, false) && WordContext::isOneOf(word(rest->end), kLargeScales))) {
                    p.value += rest->value;
                    p.words += rest->words + (next - p.end);
                    p.end = rest->end;
                }
            return p;
        }
        // A spoken year: "in nineteen ninety", "twenty twenty four". Two numbers said in a row are
        // just as often a count and a size ("twelve fifteen minute breaks") or a score ("fifteen
        // thirty"), so the pair is a year only where the words around say so.
        if (first->words == 1 && ((first->value >= 11 && first->value <= 19) || first->value == 20) &&
            joined(first->end, false)) {
            auto second = belowHundred(first->end);
            if (second && second->value >= 10 && !(joined(second->end, false) && isMagnitude(word(second->end))) &&
                saysYear(i, first->value, *second))
                return Parsed{first->value * 100 + second->value, second->end, 1 + second->words, true};
        }
        return p;
    }

    struct Part {
        long long value;
        std::size_t end;
        std::size_t words;
    };

    // A number below a hundred said in one or two words: "five", "sixteen", "twenty five".
    std::optional<Part> belowHundred(std::size_t i) const {
        auto v = value(i);
        if (!v || *v == 0) return std::nullopt;
        Part p{*v, i + 1, 1};
        if (*v >= 20 && (joined(i + 1, false) || joined(i + 1, true))) {
            if (auto unit = value(i + 1); unit && *unit >= 1 && *unit <= 9) {
                p.value += *unit;
                p.end = i + 2;
                p.words = 2;
            }
        }
        return p;
    }

    // Token k names a month before a year: "in March nineteen ninety", "may twenty twenty four".
    // "may" and "march" in lower case are the month where the calendar's words say so, given
    // what follows as `year` (empty when the words do not yet say it is one); "we may" and "they
    // march" are verbs.
    bool monthBefore(std::size_t k, std::string_view year) const {
        const std::string& name = tokens_[k].lower;
        if (!calendar::isMonthName(name)) return false;
        if (text_.charAt(tokens_[k].start) < u'a') return true;  // written with its capital
        const std::string_view previous = k > 0 && joined(k, false) ? std::string_view(tokens_[k - 1].lower) : "";
        const std::string_view beforePrevious =
            k > 1 && joined(k, false) && joined(k - 1, false) ? std::string_view(tokens_[k - 2].lower) : "";
        return calendar::namesMonth(name, {beforePrevious, previous, year, {}});
    }

    // A word of change a few words before token k, with only blanks between.
    bool followsChange(std::size_t k) const {
        for (std::size_t back = 1; back <= kChangeReach && back <= k; ++back) {
            if (!joined(k - back + 1, false)) return false;
            if (WordContext::isOneOf(tokens_[k - back].lower, kChangeWords)) return true;
        }
        return false;
    }

private:
    // A word before the pair that introduces a year ("in", "since", a month), or a pair that can
    // hardly be anything else: a century word before a two-word number ("nineteen ninety nine")
    // or before a last number that ends the clause ("born nineteen ninety.").
    bool saysYear(std::size_t i, long long century, const Part& rest) const {
        if (i > 0 && joined(i, false) && WordContext::isOneOf(tokens_[i - 1].lower, kYearLeadIns)) return true;
        if (i > 0 && joined(i, false) && monthBefore(i - 1, std::to_string(century * 100 + rest.value))) return true;
        if (century != 19 && century != 20) return false;
        // "done by twenty thirty we hope": a deadline; "by" before other pairs may multiply.
        if (i > 0 && joined(i, false) && tokens_[i - 1].lower == "by") return true;
        return rest.words == 2 || !joined(rest.end, false);
    }

    static bool isMagnitude(const std::string& w) { return w == "hundred" || w == "thousand"; }

    const std::string& word(std::size_t i) const {
        static const std::string none;
        return i < tokens_.size() ? tokens_[i].lower : none;
    }

    std::optional<int> value(std::size_t i) const {
        if (i >= tokens_.size() || tokens_[i].lower.empty()) return std::nullopt;
        for (const auto& [name, v] : kNumberWordValues)
            if (name == tokens_[i].lower) return v;
        return std::nullopt;
    }

    std::optional<Part> belowThousand(std::size_t i) const {
        auto head = belowHundred(i);
        if (!head) return std::nullopt;
        if (!(joined(head->end, false) && word(head->end) == "hundred")) return head;
        Part p{head->value * 100, head->end + 1, head->words + 1};
        std::size_t next = p.end;
        if (joined(next, false) && word(next) == "and" && joined(next + 1, false)) ++next;
        if (joined(next, false))
            if (auto rest = belowHundred(next)) {
                p.value += rest->value;
                p.words += rest->words + (next - p.end);
                p.end = rest->end;
            }
        return p;
    }

    const icu::UnicodeString& text_;
    const std::vector<Token>& tokens_;
};

std::string grouped(long long value) {
    std::string digits = std::to_string(value);
    std::string out;
    const int lead = static_cast<int>(digits.size()) % 3;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (static_cast<int>(k) - lead) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string written(long long value) { return value < 1000 ? std::to_string(value) : grouped(value); }

// What a run of tokens is written as, and the index one past its last token.
using Replacement = std::optional<std::pair<std::string, std::size_t>>;

// Words before a clock time said as hour and minutes ("at three thirty"); a day before or after
// it does as well ("tuesday three thirty", "three thirty tomorrow", "three thirty on friday",
// "three thirty this afternoon", "three thirty in the morning").
constexpr std::array<std::string_view, 9> kClockLeadIns{
    "at", "by", "around", "until", "till", "from", "before", "after", "about",
};
constexpr std::array<std::string_view, 3> kNearDays{"today", "tomorrow", "tonight"};
constexpr std::array<std::string_view, 4> kDayParts{"morning", "afternoon", "evening", "night"};
// Words that make a day the object of a phrase of its own: "on friday", "by monday".
constexpr std::array<std::string_view, 9> kDayPrepositions{
    "on", "by", "until", "till", "from", "before", "after", "since", "for",
};
// Words between the two ends of a span of times: "from two thirty to three fifteen".
constexpr std::array<std::string_view, 4> kTimeSpanLinks{"to", "till", "until", "through"};

bool isUnitOrTeenHour(std::string_view word) {
    for (const auto& [name, value] : kNumberWordValues)
        if (name == word) return value >= 1 && value <= 12;
    return false;
}

// The lower-cased word of token k; empty past the end or for a letter run glued to other characters.
std::string_view wordAt(const std::vector<Token>& tokens, std::size_t k) {
    return k < tokens.size() ? std::string_view(tokens[k].lower) : std::string_view();
}

// "zero" to "nine": the words a code or a phone number is read out in.
std::optional<int> singleDigit(std::string_view word) {
    for (const auto& [name, value] : kNumberWordValues)
        if (name == word && value <= 9) return value;
    return std::nullopt;
}

// A spoken zero inside a run of digits ("four oh four") or minutes ("nine oh five").
constexpr std::string_view kSpokenZero = "oh";

// Words that end a street's name: a number said in groups a few words before one is a house
// number ("two fifty oak avenue").
constexpr std::array<std::string_view, 15> kStreetWords{
    "street",  "avenue",  "road",   "lane",   "drive",    "boulevard", "place", "court",
    "terrace", "parkway", "circle", "square", "crescent", "highway",   "alley",
};
constexpr std::size_t kStreetNameWords = 3;

// The words after token `end` name a street: "two fifty oak avenue", "five twenty north main
// street".
bool streetNameFollows(const std::vector<Token>& tokens, const CompoundParser& parser, std::size_t end) {
    if (!parser.joined(end, false)) return false;
    for (std::size_t k = end + 1; k <= end + kStreetNameWords && parser.joined(k, false); ++k)
        if (isOneOf(tokens[k].lower, kStreetWords)) return true;
    return false;
}

// An hour word and its minutes said one after the other ("three thirty", "nine oh five", "two
// forty five"), whatever the words around them: the minutes as written and one past their last
// token.
struct ClockWords {
    std::string minutes;
    std::size_t end;
};

std::optional<ClockWords> clockWordsAt(const std::vector<Token>& tokens, const CompoundParser& parser, std::size_t i) {
    if (i + 1 >= tokens.size() || !isUnitOrTeenHour(tokens[i].lower) || !parser.joined(i + 1, false))
        return std::nullopt;
    if (tokens[i + 1].lower == kSpokenZero && parser.joined(i + 2, false)) {
        const auto digit = i + 2 < tokens.size() ? singleDigit(tokens[i + 2].lower) : std::nullopt;
        if (!digit || *digit == 0) return std::nullopt;
        return ClockWords{"0" + std::to_string(*digit), i + 3};
    }
    const auto minutes = parser.parseAt(i + 1);
    if (!minutes || minutes->isYear || minutes->value < 10 || minutes->value > 59) return std::nullopt;
    return ClockWords{std::to_string(minutes->value), minutes->end};
}

// Token k leads in a time: "at", "until", ...; not "by" or "from" after a word of change ("went up
// by two fifty", "rose from one twenty"), which bring a difference or an amount.
bool leadsInTime(const std::vector<Token>& tokens, const CompoundParser& parser, std::size_t k) {
    const std::string_view word = tokens[k].lower;
    return isOneOf(word, kClockLeadIns) && !((word == "by" || word == "from") && parser.followsChange(k));
}

enum class SpanEnds { ask, ignore };

// Whether the words around the hour and minutes at [i, end) say they are a time: a word before
// that leads in times, "am" or "pm" after, a day beside them, or the other end of a span of times
// ("from two thirty to three fifteen"). A measure after them makes them a count and a size ("at
// three fifteen minute intervals"), a street's name a house number ("at two fifty oak avenue").
bool saysClockTime(const icu::UnicodeString& text, const std::vector<Token>& tokens, const CompoundParser& parser,
                   std::size_t i, std::size_t end, SpanEnds spanEnds) {
    auto after = [&](std::size_t k) { return parser.joined(k, false) ? wordAt(tokens, k) : std::string_view(); };
    if (isMeasureWord(after(end)) || streetNameFollows(tokens, parser, end)) return false;
    const std::string_view before = i > 0 ? std::string_view(tokens[i - 1].lower) : std::string_view();
    if (i > 0 && leadsInTime(tokens, parser, i - 1)) return true;
    if (after(end) == "am" || after(end) == "pm") return true;
    if (isOneOf(after(end), kNearDays) || (after(end) == "on" && calendar::isDayName(after(end + 1))) ||
        (after(end) == "this" && isOneOf(after(end + 1), kDayParts)) ||
        (after(end) == "in" && after(end + 1) == "the" && isOneOf(after(end + 2), kDayParts)))
        return true;
    if (calendar::isDayName(before) || isOneOf(before, kNearDays)) {
        // "tuesday three thirty" is one phrase; in "on friday five twenty people came" the day
        // closes "on friday" and the numbers count what follows them.
        const bool dayHasItsPhrase =
            i >= 2 && parser.joined(i - 1, false) && isOneOf(tokens[i - 2].lower, kDayPrepositions);
        if (!dayHasItsPhrase || WordContext::closesClause(text, tokens[end - 1].end) ||
            !countsNounAfterNumber(after(end)))
            return true;
    }
    if (spanEnds == SpanEnds::ignore) return false;
    // The end before the link: hour and minutes, or an hour alone after a word that leads in
    // times ("from nine to five thirty").
    if (i >= 2 && parser.joined(i, false) && isOneOf(before, kTimeSpanLinks)) {
        const std::size_t link = i - 1;
        for (std::size_t start = link >= 3 ? link - 3 : 0; start + 2 <= link; ++start)
            if (const auto words = clockWordsAt(tokens, parser, start);
                words && words->end == link && saysClockTime(text, tokens, parser, start, link, SpanEnds::ignore))
                return true;
        if (link >= 2 && isUnitOrTeenHour(tokens[link - 1].lower) && parser.joined(link, false) &&
            parser.joined(link - 1, false) && leadsInTime(tokens, parser, link - 2))
            return true;
    }
    // The end after the link.
    if (isOneOf(after(end), kTimeSpanLinks))
        if (const auto words = clockWordsAt(tokens, parser, end + 1); words && parser.joined(end + 1, false))
            return saysClockTime(text, tokens, parser, end + 1, words->end, SpanEnds::ignore);
    return false;
}

// Words between "the" and a decade: "the early nineteen nineties".
constexpr std::array<std::string_view, 3> kDecadeQualifiers{"early", "mid", "late"};

// The decades as said after their century: "nineteen nineties" is the 1990s, "twenty tens" the 2010s.
constexpr std::array<std::pair<std::string_view, int>, 9> kDecades{{
    {"tens", 10},
    {"twenties", 20},
    {"thirties", 30},
    {"forties", 40},
    {"fifties", 50},
    {"sixties", 60},
    {"seventies", 70},
    {"eighties", 80},
    {"nineties", 90},
}};

// A decade or a century said as a century and a plural is one name: "the nineteen nineties" ->
// "the 1990s", "the two thousands" -> "the 2000s", "the two thousand tens" -> "the 2010s", "the
// eighteen hundreds" -> "the 1800s", never "19 nineties". Only "nineteen" says a decade on its own
// ("nineteen sixties music"); other numbers need "the" before them, as "twenty twenties" may as
// well be twenty banknotes, and so does "tens", which counts as often ("nineteen tens").
Replacement decadeAt(const icu::UnicodeString&, const std::vector<Token>& tokens, const CompoundParser& parser,
                     std::size_t i) {
    if (!parser.joined(i + 1, false)) return std::nullopt;
    const auto century = numberWordValue(icu::UnicodeString::fromUTF8(tokens[i].lower));
    if (!century) return std::nullopt;
    auto word = [&](std::size_t k) { return wordAt(tokens, k); };
    const bool afterThe = (i > 0 && parser.joined(i, false) && word(i - 1) == "the") ||
                          (i > 1 && parser.joined(i, false) && parser.joined(i - 1, false) && word(i - 2) == "the" &&
                           isOneOf(word(i - 1), kDecadeQualifiers));
    auto decadeOf = [&](std::string_view plural) {
        for (const auto& [name, decade] : kDecades)
            if (name == plural) return decade;
        return 0;
    };
    std::string_view plural = word(i + 1);
    std::size_t end = i + 2;
    long long year = 0;
    if (*century >= 11 && *century <= 20) {
        if (const int decade = decadeOf(plural)) year = *century * 100 + decade;
        if (plural == "hundreds" && *century < 20) year = *century * 100;
    } else if (*century == 2 && plural == "thousands") {
        year = 2000;
    } else if (*century == 2 && plural == "thousand" && parser.joined(i + 2, false) && decadeOf(word(i + 2))) {
        plural = word(i + 2);
        year = 2000 + decadeOf(plural);
        end = i + 3;
    }
    if (year == 0 || ((*century != 19 || plural == "tens") && !afterThe)) return std::nullopt;
    return std::pair{std::to_string(year) + "s", end};
}

// An hour word and a minutes number said one after the other are a time where the words around
// show it: "at three thirty" -> "at 3:30", "three forty five pm" -> "3:45 pm" (not "3 45"), "at
// nine oh five" -> "at 9:05".
Replacement clockTimeAt(const icu::UnicodeString& text, const std::vector<Token>& tokens, const CompoundParser& parser,
                        std::size_t i) {
    const auto words = clockWordsAt(tokens, parser, i);
    if (!words || !saysClockTime(text, tokens, parser, i, words->end, SpanEnds::ask)) return std::nullopt;
    const auto hour = numberWordValue(icu::UnicodeString::fromUTF8(tokens[i].lower));
    return std::pair{std::to_string(*hour) + ":" + words->minutes, words->end};
}

// Words that make the digit before them a count of hundreds or thousands, not a digit of a code.
constexpr std::array<std::string_view, 4> kScaleWords{"hundred", "thousand", "million", "billion"};

// A code, a phone number or a year read out digit by digit is written as one run of digits:
// "five five five one two one two" -> "5551212", "four oh four" -> "404", "zero zero seven" ->
// "007", "nineteen oh four" -> "1904". Two digits alone are left to the word-by-word pass: said as
// a count and a size ("two five dollar bills") they are two numbers. Converting only some of the
// words would mix digits and words ("5 5 5 one 2"), so a run is either taken whole or not at all.
Replacement digitRunAt(const icu::UnicodeString&, const std::vector<Token>& tokens, const CompoundParser& parser,
                       std::size_t i) {
    auto word = [&](std::size_t k) { return wordAt(tokens, k); };
    auto repeats = [](std::string_view w) { return w == "double" ? 2 : w == "triple" ? 3 : 0; };
    auto digitOrZero = [&](std::size_t k) { return singleDigit(word(k)).has_value() || word(k) == kSpokenZero; };

    // An extension is a code however short, and may begin with its zero ("extension oh five").
    const bool extension = i > 0 && parser.joined(i, false) && (word(i - 1) == "extension" || word(i - 1) == "ext");
    const bool zeroFirst = extension && word(i) == kSpokenZero && parser.joined(i + 1, false) && digitOrZero(i + 1);
    std::string digits;
    std::size_t pos = i;
    std::size_t words = 0;
    if (!singleDigit(word(i)) && !zeroFirst &&
        !(repeats(word(i)) && parser.joined(i + 1, false) && digitOrZero(i + 1))) {
        // "nineteen oh four", "twelve oh one": a number below a hundred before a spoken zero.
        const auto head = parser.parseAt(i);
        if (!head || head->isYear || head->value < 10 || head->value > 99 || !parser.joined(head->end, false) ||
            word(head->end) != kSpokenZero)
            return std::nullopt;
        digits = std::to_string(head->value);
        pos = head->end;
        words = head->words;
    }
    while (pos == i || parser.joined(pos, false)) {
        const std::string_view w = word(pos);
        if (const auto d = singleDigit(w)) {
            digits += static_cast<char>('0' + *d);
            ++pos;
            ++words;
        } else if (w == kSpokenZero && (pos > i || zeroFirst) && parser.joined(pos + 1, false) &&
                   digitOrZero(pos + 1)) {
            digits += '0';
            ++pos;
            ++words;
        } else if (const int n = repeats(w); n > 0 && parser.joined(pos + 1, false) && digitOrZero(pos + 1)) {
            const auto d = singleDigit(word(pos + 1));
            digits.append(static_cast<std::size_t>(n), d ? static_cast<char>('0' + *d) : '0');
            pos += 2;
            words += 2;
        } else {
            break;
        }
    }
    // "one two three hundred" does not read as a code; leave such a run to the other passes.
    if (parser.joined(pos, false) && WordContext::isOneOf(word(pos), kScaleWords)) return std::nullopt;
    if (words < 3 && !extension) return std::nullopt;
    return std::pair{digits, pos};
}

// Words before a number that names a place, a seat or a service rather than an amount: such a
// number is often said in groups ("room five sixteen" is room 516, "flight twenty two forty" is
// flight 2240).
constexpr std::array<std::string_view, 16> kIdentifierLeadIns{
    "room",  "suite",   "flight", "apartment", "apt",       "unit",     "gate", "bus",
    "route", "highway", "exit",   "channel",   "extension", "platform", "page", "train",
};
constexpr std::array<std::string_view, 3> kIdentifierLinks{"number", "is", "was"};
// A number said in groups, a number below a hundred and then a two-digit one: "two fifty", "five
// sixteen", "twenty two forty". Where the words around name a room, a flight, a house on a street
// it is one number ("room 516", "250 oak avenue"); before a measure they are a count and a size
// ("three fifteen minute laps"), which the word-by-word pass writes. A single digit and a two-digit
// number with nothing to tell them apart ("we moved to two fifty") stay words: "2 50" would be half
// of either reading.
Replacement groupedNumberAt(const icu::UnicodeString& text, const std::vector<Token>& tokens,
                            const CompoundParser& parser, std::size_t i) {
    const auto head = parser.belowHundred(i);
    if (!head || !parser.joined(head->end, false)) return std::nullopt;
    const auto tail = parser.belowHundred(head->end);
    if (!tail || tail->value < 10) return std::nullopt;
    auto after = [&](std::size_t k) { return parser.joined(k, false) ? wordAt(tokens, k) : std::string_view(); };
    const std::string_view next = after(tail->end);
    if (isOneOf(next, kScaleWords) || isMeasureWord(next) || next == kSpokenZero ||
        numberWordValue(icu::UnicodeString::fromUTF8(std::string(next))))
        return std::nullopt;
    // "room five sixteen", "room number five sixteen", "our suite is fourteen fifty".
    auto namesPlace = [&](std::size_t k) {
        return parser.joined(k + 1, false) && isOneOf(tokens[k].lower, kIdentifierLeadIns);
    };
    const bool linked =
        i > 1 && parser.joined(i, false) && isOneOf(tokens[i - 1].lower, kIdentifierLinks) && namesPlace(i - 2);
    const bool identifier = i > 0 && (namesPlace(i - 1) || linked);
    if (identifier || streetNameFollows(tokens, parser, tail->end))
        return std::pair{std::to_string(head->value) + std::to_string(tail->value), tail->end};
    if (head->words > 1 || head->value > 9) return std::nullopt;
    const std::int32_t from = tokens[i].start;
    const icu::UnicodeString said(text, from, tokens[tail->end - 1].end - from);
    return std::pair{VANTREL_WORDS_OPEN + text::toUtf8(said) + VANTREL_WORDS_CLOSE, tail->end};
}

// The digits after "point": "one point five" -> "1.5", "three point one four" -> "3.14", "two point
// oh" -> "2.0", "version two point one point three" -> "2.1.3". Only a number spoken as such may
// stand before "point" ("the point five" is left alone).
Replacement decimalAt(const icu::UnicodeString&, const std::vector<Token>& tokens, const CompoundParser& parser,
                      std::size_t i) {
    auto word = [&](std::size_t k) { return wordAt(tokens, k); };
    std::string out;
    std::size_t pos = 0;
    if (word(i) == "zero") {
        out = "0";
        pos = i + 1;
    } else {
        const auto whole = parser.parseAt(i);
        if (!whole || whole->isYear) return std::nullopt;
        out = written(whole->value);
        pos = whole->end;
    }
    bool any = false;
    while (parser.joined(pos, false) && word(pos) == "point" && parser.joined(pos + 1, false)) {
        std::string fraction;
        std::size_t next = pos + 1;
        while ((next == pos + 1 || parser.joined(next, false)) &&
               (singleDigit(word(next)) || word(next) == kSpokenZero)) {
            const auto d = singleDigit(word(next));
            fraction += d ? static_cast<char>('0' + *d) : '0';
            ++next;
        }
        if (fraction.empty()) {
            // "one point twenty five"
            const auto tens = parser.parseAt(pos + 1);
            if (!tens || tens->isYear || tens->value < 10 || tens->value > 99) break;
            fraction = std::to_string(tens->value);
            next = tens->end;
        }
        out += "." + fraction;
        pos = next;
        any = true;
    }
    if (!any) return std::nullopt;
    return std::pair{out, pos};
}

// "twenty first" -> "21st", "one hundred thirty second" -> "132nd": the tens are a number word, the
// unit an ordinal word. (Dates turn "May 21st" into "May 21" later.)
constexpr std::array<std::pair<std::string_view, int>, 9> kUnitOrdinals{{
    {"first", 1},
    {"second", 2},
    {"third", 3},
    {"fourth", 4},
    {"fifth", 5},
    {"sixth", 6},
    {"seventh", 7},
    {"eighth", 8},
    {"ninth", 9},
}};

std::string ordinalSuffix(long long value) {
    const long long lastTwo = value % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (value % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

Replacement ordinalAt(const icu::UnicodeString& text, const std::vector<Token>& tokens, const CompoundParser& parser,
                      std::size_t i) {
    const auto number = parser.parseAt(i);
    if (!number || number->isYear) return std::nullopt;
    const std::size_t last = number->end - 1;
    const auto tens = numberWordValue(icu::UnicodeString::fromUTF8(tokens[last].lower));
    if (!tens || *tens < 20 || *tens % 10 != 0) return std::nullopt;
    const std::size_t unit = number->end;
    if (!parser.joined(unit, true)) return std::nullopt;
    // "twenty first-time buyers": the ordinal belongs to a word of its own.
    if (tokens[unit].end < text.length() && text.charAt(tokens[unit].end) == u'-') return std::nullopt;
    for (const auto& [name, value] : kUnitOrdinals) {
        if (name != tokens[unit].lower) continue;
        const long long total = number->value + value;
        return std::pair{written(total) + ordinalSuffix(total), unit + 1};
    }
    return std::nullopt;
}

// A range whose second end carries a scale word or a currency: the scale and the currency belong
// to both ends. "three to five thousand" -> "3,000 to 5,000", "two to three hundred dollars" ->
// "$200 to $300", "five or ten bucks" -> "$5 or $10". The first end takes the scale only when it is
// smaller than the number before the scale word ("ten to five thousand" keeps its 10).
constexpr std::array<std::string_view, 3> kRangeWords{"to", "or", "through"};
constexpr std::array<std::string_view, 4> kCurrencyWords{"dollar", "dollars", "buck", "bucks"};

Replacement rangeAt(const icu::UnicodeString& text, const std::vector<Token>& tokens, const CompoundParser& parser,
                    std::size_t i) {
    auto word = [&](std::size_t k) { return wordAt(tokens, k); };
    const auto low = parser.parseAt(i);
    if (!low || low->isYear || !parser.joined(low->end, false)) return std::nullopt;
    const std::string_view link = word(low->end);
    const bool between = i > 0 && parser.joined(i, false) && word(i - 1) == "between";
    if (!WordContext::isOneOf(link, kRangeWords) && !(link == "and" && between)) return std::nullopt;
    if (!parser.joined(low->end + 1, false)) return std::nullopt;
    const auto high = parser.parseAt(low->end + 1);
    if (!high || high->isYear) return std::nullopt;
    // Only "<number> hundred" or "<number> thousand" lends its scale: "five thousand two hundred"
    // says nothing about what the first end counts.
    for (std::size_t k = low->end + 1; k + 1 < high->end; ++k)
        if (word(k) == "hundred" || word(k) == "thousand" || word(k) == "and") return std::nullopt;

    long long lowValue = low->value;
    const std::string_view scaleWord = word(high->end - 1);
    const long long scale = scaleWord == "thousand" ? 1000 : scaleWord == "hundred" ? 100 : 0;
    bool scaled = false;
    if (scale > 0 && high->words > 1 && high->value % scale == 0 && high->value / scale < 100 && lowValue < 100 &&
        lowValue < high->value / scale) {
        lowValue *= scale;
        scaled = true;
    }
    std::size_t end = high->end;
    const bool money =
        parser.joined(end, false) && WordContext::isOneOf(word(end), kCurrencyWords) && lowValue < high->value;
    if (money) ++end;
    if (!scaled && !money) return std::nullopt;

    auto amount = [&](long long v) {
        const std::string digits = written(v);
        return money ? std::string(VANTREL_MONEY_OPEN) + digits + VANTREL_MONEY_CLOSE : digits;
    };
    const std::string linkText =
        text::toUtf8(icu::UnicodeString(text, tokens[low->end].start, tokens[low->end].end - tokens[low->end].start));
    return std::pair{amount(lowValue) + " " + linkText + " " + amount(high->value), end};
}

// "in two thousand five." and "March nineteen hundred" name years, written without a thousands
// separator. Outside a month, "the year" or the end of a clause the words may as well count
// something ("since two thousand five hundred users"), so they keep their separator, unless the
// word after them starts a clause of its own or links them to another year ("until two thousand
// twenty five when we stop", "from two thousand ten to ..."). A round thousand after a word that
// also leads in amounts stays one ("increase it by two thousand"), and so does a difference or a
// starting amount after a word of change ("went up by two thousand ten").
constexpr std::array<std::string_view, 10> kPlainYearLeadIns{
    "in", "since", "until", "till", "circa", "during", "by", "from", "before", "after",
};
constexpr std::array<std::string_view, 4> kAmountLeadIns{"by", "from", "before", "after"};
// Words that cannot be what a number counts: after a year they begin what comes next.
constexpr std::array<std::string_view, 30> kAfterYear{
    "to",      "and", "or",  "through", "until", "till", "when", "we",   "i",      "you",
    "they",    "he",  "she", "it",      "the",   "a",    "was",  "is",   "were",   "will",
    "because", "but", "so",  "then",    "on",    "at",   "for",  "with", "onward", "onwards",
};
// Words between two years: "from 2010 to two thousand twenty", "in 2010 and two thousand twelve".
// The years of a span run forward; those of a list need not.
constexpr std::array<std::string_view, 5> kYearLinks{"to", "through", "until", "till", "and"};
constexpr std::array<std::string_view, 4> kYearSpanLinks{"to", "through", "until", "till"};
constexpr long long kLatestYear = 2099;

// The value at the other end of a span that starts with `number` ("from two thousand forty to
// nineteen hundred"), when one follows.
std::optional<long long> spanEndAfter(const std::vector<Token>& tokens, const CompoundParser& parser,
                                      const CompoundParser::Parsed& number) {
    if (!parser.joined(number.end, false) || !isOneOf(tokens[number.end].lower, kYearSpanLinks) ||
        !parser.joined(number.end + 1, false))
        return std::nullopt;
    const auto other = parser.parseAt(number.end + 1);
    if (!other) return std::nullopt;
    return other->value;
}

bool saysYearInThousands(const icu::UnicodeString& text, const std::vector<Token>& tokens, const CompoundParser& parser,
                         std::size_t i, const CompoundParser::Parsed& number, bool afterYearLink) {
    if (number.value < 1100 || number.value > kLatestYear || i == 0 || !parser.joined(i, false)) return false;
    const std::string& before = tokens[i - 1].lower;
    if (parser.monthBefore(i - 1, {}) || before == "year" || afterYearLink) return true;
    if (!WordContext::isOneOf(before, kPlainYearLeadIns)) return false;
    if (number.value % 1000 == 0 && WordContext::isOneOf(before, kAmountLeadIns)) return false;
    // Years of one span run forward: "from 2010 to 2020", but "dropped from 2,040 to 1,900".
    if (const auto other = spanEndAfter(tokens, parser, number)) return *other > number.value && *other <= kLatestYear;
    if ((before == "by" || before == "from") && parser.followsChange(i - 1)) return false;
    if (WordContext::closesClause(text, tokens[number.end - 1].end)) return true;
    return parser.joined(number.end, false) && WordContext::isOneOf(tokens[number.end].lower, kAfterYear);
}

// Writes every run of number words that forms one number, a code, a decimal, an ordinal or a
// range as such.
icu::UnicodeString joinCompoundNumbers(const icu::UnicodeString& text) {
    const std::vector<Token> tokens = letterTokens(text);
    const CompoundParser parser(text, tokens);
    icu::UnicodeString out;
    std::int32_t copied = 0;
    auto replace = [&](std::size_t from, const std::string& by, std::size_t end) {
        out.append(text, copied, tokens[from].start - copied);
        out.append(text::fromUtf8(by));
        copied = tokens[end - 1].end;
    };
    struct WrittenYear {
        long long value;
        std::size_t end;  // one past its last token
    };
    std::optional<WrittenYear> lastYear;
    for (std::size_t i = 0; i < tokens.size();) {
        // Digits after a "point" that no number stands before ("the point five") are not a number of
        // their own, nor a code.
        if (i > 0 && tokens[i - 1].lower == "point") {
            ++i;
            while (i < tokens.size() && parser.joined(i, false) &&
                   (singleDigit(tokens[i].lower) || tokens[i].lower == kSpokenZero))
                ++i;
            continue;
        }
        // In this order: a decade may begin like a year, a time or a decimal like a code ("at nine
        // oh five", "two point oh"), a code like a number said in groups ("five one six"), and that
        // like a range.
        using Finder =
            Replacement (*)(const icu::UnicodeString&, const std::vector<Token>&, const CompoundParser&, std::size_t);
        static constexpr std::array<Finder, 7> kFinders{&decadeAt,        &clockTimeAt, &decimalAt, &digitRunAt,
                                                        &groupedNumberAt, &ordinalAt,   &rangeAt};
        bool found = false;
        for (const Finder find : kFinders) {
            if (auto hit = find(text, tokens, parser, i)) {
                replace(i, hit->first, hit->second);
                i = hit->second;
                found = true;
                break;
            }
        }
        if (found) continue;
        auto parsed = parser.parseAt(i);
        if (!parsed || parsed->words < 2) {
            ++i;
            continue;
        }
        const bool linked = lastYear && lastYear->end + 1 == i && parser.joined(i, false) &&
                            parser.joined(lastYear->end, false) && isOneOf(tokens[lastYear->end].lower, kYearLinks) &&
                            (parsed->value > lastYear->value || !isOneOf(tokens[lastYear->end].lower, kYearSpanLinks));
        const bool year = parsed->isYear || saysYearInThousands(text, tokens, parser, i, *parsed, linked);
        replace(i, year ? std::to_string(parsed->value) : written(parsed->value), parsed->end);
        if (year) lastYear = WrittenYear{parsed->value, parsed->end};
        i = parsed->end;
    }
    if (copied == 0) return text;
    out.append(text, copied, text.length() - copied);
    return out;
}

// ---- Single words --------------------------------------------------------------------------

// A number other than "one" itself, in words or digits: "one to one" and "one one" stay words.
bool isOtherNumber(const std::string& word) {
    if (!word.empty() && word[0] >= '0' && word[0] <= '9') return true;
    return word != "one" && numberWordValue(icu::UnicodeString::fromUTF8(word)).has_value();
}

bool oneCounts(const icu::UnicodeString& text, const RegexMatch& m) {
    const std::string next = WordContext::nextWord(text, m.end);
    if (WordContext::isOneOf(next, kOneNumericFollowers)) return true;
    if (!next.empty() && next[0] >= '0' && next[0] <= '9') return true;
    const std::string previous = WordContext::previousWord(text, m.start);
    // Beside another digit ("five one") or at one end of a range ("one or two", "five to one"),
    // "one" counts like its neighbour; as a word it would stand between digits.
    if (singleDigit(next) && next != "one") return true;
    if (singleDigit(previous) && previous != "one") return true;
    const bool betweenLink = next == "and" && previous == "between";
    if ((WordContext::isOneOf(next, kRangeWords) || betweenLink) &&
        isOtherNumber(WordContext::secondNextWord(text, m.end)))
        return true;
    if (WordContext::isOneOf(previous, kRangeWords) && isOtherNumber(WordContext::secondPreviousWord(text, m.start)))
        return true;
    if (previous == "past") return true;  // "half past one"
    if (previous == "to" && WordContext::secondPreviousWord(text, m.start) == "quarter") return true;
    return WordContext::isOneOf(previous, kOneNumericLeadIns);
}

// Whether `at` lies between the marks of words that stay words.
bool insideKeptWords(const icu::UnicodeString& text, std::int32_t at) {
    for (std::int32_t k = at - 1; k >= 0; --k) {
        if (text.charAt(k) == kWordsClose) return false;
        if (text.charAt(k) == kWordsOpen) return true;
    }
    return false;
}

icu::UnicodeString convertNumberWords(const icu::UnicodeString& text) {
    static const Regex words = Regex::constant(kNumberWordPattern, kRegexCaseInsensitive);
    const bool anyKept = text.indexOf(kWordsOpen) >= 0;
    return words.replacingAll(text, [&](const RegexMatch& m) {
        const icu::UnicodeString word = m.group(text, 0);
        const auto value = numberWordValue(word);
        if (!value || (*value == 1 && !oneCounts(text, m))) return word;
        if (anyKept && insideKeptWords(text, m.start)) return word;
        return text::fromUtf8(std::to_string(*value));
    });
}

// "quarter to 3" is 2:45; the hour before 1 is 12.
icu::UnicodeString convertQuarterTo(const icu::UnicodeString& text) {
    if (folded(text).indexOf(u"quarter") < 0) return text;
    auto regex = Regex::cached(R"(\bquarter\s+to\s+([0-9]+)\b)", kRegexCaseInsensitive);
    if (!regex) return text;
    return regex->replacingAll(text, [&](const RegexMatch& m) {
        const std::string digits = text::toUtf8(m.group(text, 1));
        if (digits.empty() || digits.size() > 2) return m.group(text, 0);
        int hour = 0;
        for (char c : digits) hour = hour * 10 + (c - '0');  // the pattern admits ASCII digits only
        if (hour < 1 || hour > 24) return m.group(text, 0);
        const int previous = hour == 1 ? 12 : hour - 1;
        return text::fromUtf8(std::to_string(previous) + ":45");
    });
}

// "a hundred and twenty" is a number like "one hundred and twenty"; "a hundred reasons" stays words,
// and so does the saying "a thousand and one".
icu::UnicodeString countAHundredAsOne(const icu::UnicodeString& text) {
    const icu::UnicodeString fold = folded(text);
    if (fold.indexOf(u"hundred") < 0 && fold.indexOf(u"thousand") < 0) return text;
    static const Regex aScale =
        Regex::constant(R"(\ba\s+(hundred|thousand)(?!\s+and\s+one\b)(?=\s+(?:and\s+)?(?:thousand\b|)" +
                            std::string(kNumberWordPattern) + "))",
                        kRegexCaseInsensitive);
    return aScale.replacingAll(text, icu::UnicodeString(u"one $1"));
}

// Dollars and the cents said after them are one amount: "thirty dollars and twenty cents" ->
// "$30.20", "a dollar and fifty cents" -> "$1.50", "a thousand dollars and ten cents" ->
// "$1,000.10", and "two dollars fifty" at the end of a clause or before what it is the price of
// ("each", "a month") -> "$2.50". Two amounts stay two: "between five dollars and fifty cents",
// "ten dollars for you and fifty cents for me".
icu::UnicodeString joinDollarsAndCents(const icu::UnicodeString& text) {
    if (text.indexOf(kMoneyOpen) < 0 && folded(text).indexOf(u"dollar") < 0) return text;
    static const Regex amount = Regex::constant(
        "(?:(?:\\ba\\s+)?\\x{FDD0}([0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)\\x{FDD1}|\\ba\\s+(dollar|thousand\\s+dollars?))"
        "(?:(?:\\s+and)?\\s+(?:([0-9]{1,2})\\s+cents?\\b|\\x{FDD0}0\\.([0-9]{2})\\x{FDD1})"
        "|\\s+([1-9][0-9])(?=\\s*(?:$|[.,;:!?]|(?:each|apiece|per|a|an)\\b)))",
        kRegexCaseInsensitive);
    return amount.replacingAll(text, [&](const RegexMatch& m) {
        if (WordContext::previousWord(text, m.start) == "between") return m.group(text, 0);
        icu::UnicodeString cents;
        for (const int group : {3, 4, 5})
            if (m.hasGroup(group)) cents = m.group(text, group);
        if (cents.length() == 1) cents.insert(0, u'0');
        // "a dollar" or "a thousand dollars", said in words.
        icu::UnicodeString dollars = m.group(text, 1);
        if (m.hasGroup(2)) dollars = folded(m.group(text, 2)).startsWith(u"dollar") ? u"1" : u"1,000";
        return icu::UnicodeString(kMoneyOpen) + dollars + u"." + cents + icu::UnicodeString(kMoneyClose);
    });
}

icu::UnicodeString writeMarkers(icu::UnicodeString text) {
    for (const UChar mark : {kMoneyOpen, kMoneyClose, kWordsOpen, kWordsClose}) {
        if (text.indexOf(mark) < 0) continue;
        text = text::replacingEvery(text, icu::UnicodeString(mark),
                                    mark == kMoneyOpen ? icu::UnicodeString(u'$') : icu::UnicodeString());
    }
    return text;
}

}  // namespace

Sentence convertSpokenNumbers(const Sentence& sentence) {
    icu::UnicodeString t = icu::UnicodeString(u' ') + text::fromUtf8(sentence.text) + icu::UnicodeString(u' ');
    t = writeSpokenPhoneNumbers(t);
    t = countAHundredAsOne(t);
    t = joinCompoundNumbers(t);
    t = applyRules(t, kMoneyPhrases);
    t = convertNumberWords(t);
    t = applyRules(t, kMagnitudes);
    t = applyRules(t, kAmountsAndClock);
    t = joinDollarsAndCents(t);
    t = applyRules(t, std::span(kClockPhrases).first(2));
    t = convertQuarterTo(t);
    t = applyRules(t, std::span(kClockPhrases).subspan(2));
    t = applyRules(t, kDates);
    t = applyRules(t, kFractionsAndPlacings);
    t = writeMarkers(t);
    Sentence out = sentence;
    out.text = text::toUtf8(text::trimmedSpacesAndTabs(t));
    return out;
}

bool isSpokenNumberWord(std::string_view word) { return spokenNumberValue(word).has_value(); }

std::optional<int> spokenNumberValue(std::string_view word) {
    for (const auto& [name, value] : kNumberWordValues)
        if (name == word) return value;
    return std::nullopt;
}

}  // namespace vantrel
