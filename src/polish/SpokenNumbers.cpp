#include "polish/SpokenNumbers.h"

#include "polish/PatternRule.h"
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

// A row runs only when its keyword occurs in the case-folded text (a cheap test before the
// pattern); an empty keyword always runs.
struct NumberRule {
    std::string_view keyword;
    std::string_view pattern;
    std::string_view replacement;
};

constexpr std::array<NumberRule, 10> kMoneyPhrases{{
    {"dollar", R"(\bfive\s+dollars?\b)", VANTREL_MONEY_OPEN "5" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bten\s+dollars?\b)", VANTREL_MONEY_OPEN "10" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\btwenty\s+dollars?\b)", VANTREL_MONEY_OPEN "20" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bfifty\s+dollars?\b)", VANTREL_MONEY_OPEN "50" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\btwo\s+hundred\s+dollars?\b)", VANTREL_MONEY_OPEN "200" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bthree\s+hundred\s+dollars?\b)", VANTREL_MONEY_OPEN "300" VANTREL_MONEY_CLOSE},
    {"dollar", R"(\bhundred\s+dollars?\b)", VANTREL_MONEY_OPEN "100" VANTREL_MONEY_CLOSE},
    {"buck", R"(\bfive\s+bucks?\b)", VANTREL_MONEY_OPEN "5" VANTREL_MONEY_CLOSE},
    {"cent", R"(\bfifty\s+cents?\b)", VANTREL_MONEY_OPEN "0.50" VANTREL_MONEY_CLOSE},
    {"grand", R"(\btwo\s+grand\b)", VANTREL_MONEY_OPEN "2000" VANTREL_MONEY_CLOSE},
}};

// The number words, in the order of their values.
constexpr std::array<std::pair<std::string_view, int>, 28> kNumberWords{{
    {"zero", 0},      {"one", 1},        {"two", 2},       {"three", 3},    {"four", 4},      {"five", 5},
    {"six", 6},       {"seven", 7},      {"eight", 8},     {"nine", 9},     {"ten", 10},      {"eleven", 11},
    {"twelve", 12},   {"thirteen", 13},  {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16},  {"seventeen", 17},
    {"eighteen", 18}, {"nineteen", 19},  {"twenty", 20},   {"thirty", 30},  {"forty", 40},    {"fifty", 50},
    {"sixty", 60},    {"seventy", 70},   {"eighty", 80},   {"ninety", 90},
}};

constexpr std::string_view kNumberWordPattern =
    R"(\b(zero|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)\b)";

// "one" counts something when one of these follows it or precedes it.
constexpr std::array<std::string_view, 17> kOneNumericFollowers{
    "hundred", "thousand", "million", "billion", "point", "half", "quarter", "third", "percent",
    "dollar",  "dollars",  "buck",    "bucks",   "am",    "pm",   "o'clock", "thirty",
};
constexpr std::array<std::string_view, 29> kOneNumericLeadIns{
    "page",  "number", "step",  "version", "chapter", "room",  "level",  "grade",   "minus", "plus",
    "times", "gate",   "floor", "platform", "track",  "season", "episode", "phase", "part",  "day",
    "week",  "option", "item",  "line",     "row",    "column", "slide",  "figure", "section",
};

constexpr std::array<NumberRule, 3> kMagnitudes{{
    {"point", R"(\b([0-9]+)\s+point\s+([0-9]+)\s+(million|billion|thousand)\b)", "$1.$2 $3"},
    // Not the decimals of "1.5 thousand", which the row above already wrote.
    {"thousand", R"((?<![0-9.,])\b([0-9]+)\s+thousand\b)", "$1,000"},
    {"hundred", R"((?<![0-9.,])\b([0-9]+)\s+hundred\b)", "$100"},
}};

constexpr std::array<NumberRule, 8> kAmountsAndClock{{
    {"dollar", R"(\b([0-9]+)\s+dollars?\b)", VANTREL_MONEY_OPEN "$1" VANTREL_MONEY_CLOSE},
    {"buck", R"(\b([0-9]+)\s+bucks?\b)", VANTREL_MONEY_OPEN "$1" VANTREL_MONEY_CLOSE},
    {"%", R"(\b([0-9]+)\s*%\b)", "$1%"},
    {"percent", R"(\b([0-9]+)\s+percent\b)", "$1%"},
    {":", R"(\b([0-9]{1,2})\s*:\s*([0-9]{2})\s*(am|pm)\b)", "$1:$2 $3"},
    {"m", R"(\b([0-9]+)\s+(am|pm)\b)", "$1 $2"},
    {"noon", R"(\bnoon\b)", "12 PM"},
    {"midnight", R"(\bmidnight\b)", "12 AM"},
}};

constexpr std::array<NumberRule, 3> kClockPhrases{{
    {"quarter", R"(\bquarter\s+past\s+([0-9]+)\b)", "$1:15"},
    {"half", R"(\bhalf\s+past\s+([0-9]+)\b)", "$1:30"},
    {"clock", R"(\b([0-9]+)\s+o'clock\b)", "$1:00"},
}};

#define VANTREL_MONTHS "January|February|March|April|May|June|July|August|September|October|November|December"
constexpr std::array<NumberRule, 2> kDates{{
    {"twentieth", R"(\b()" VANTREL_MONTHS R"()\s+twentieth\b)", "$1 20"},
    {"twentieth", R"(\bthe\s+twentieth\s+of\s+()" VANTREL_MONTHS R"()\b)", "$1 20"},
}};
#undef VANTREL_MONTHS

constexpr std::array<NumberRule, 8> kFractionsAndPlacings{{
    {"half", R"(\b(?:one|1)\s+half\b)", "1/2"},
    {"quarter", R"(\b(?:one|1)\s+quarter\b)", "1/4"},
    {"quarters", R"(\b(?:three|3)\s+quarters\b)", "3/4"},
    {"third", R"(\b(?:one|1)\s+third\b)", "1/3"},
    {"thirds", R"(\b(?:two|2)\s+thirds\b)", "2/3"},
    {"place", R"(\bfirst\s+place\b)", "1st place"},
    {"place", R"(\bsecond\s+place\b)", "2nd place"},
    {"place", R"(\bthird\s+place\b)", "3rd place"},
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
    for (const auto& [name, value] : kNumberWords)
        if (name == lower) return value;
    return std::nullopt;
}

// ---- Compound numbers ----------------------------------------------------------------------

struct Token {
    std::int32_t start;
    std::int32_t end;
    std::string lower;
};

// Runs of ASCII letters (with an inner apostrophe), in order.
std::vector<Token> letterTokens(const icu::UnicodeString& text) {
    std::vector<Token> tokens;
    std::int32_t i = 0;
    auto isLetter = [](UChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    while (i < text.length()) {
        if (!isLetter(text.charAt(i))) {
            ++i;
            continue;
        }
        Token t{i, i, {}};
        while (t.end < text.length() && isLetter(text.charAt(t.end))) {
            const UChar c = text.charAt(t.end);
            t.lower.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
            ++t.end;
        }
        // Only whole words: a letter run glued to digits or other word characters is not one.
        const bool gluedBefore = t.start > 0 && WordContext::isWordCharacter(text.char32At(t.start - 1));
        const bool gluedAfter = t.end < text.length() && WordContext::isWordCharacter(text.char32At(t.end));
        if (gluedBefore || gluedAfter) t.lower.clear();
        tokens.push_back(std::move(t));
        i = tokens.back().end;
    }
    return tokens;
}

// Words after which two numbers name a year.
constexpr std::array<std::string_view, 28> kYearLeadIns{
    "in",      "since",    "of",       "year",    "until",    "till",    "from",     "before",
    "after",   "circa",    "during",   "back",    "summer",   "winter",  "spring",   "autumn",
    "january", "february", "march",    "april",   "may",      "june",    "july",     "august",
    "september", "october", "november", "december",
};

class CompoundParser {
public:
    CompoundParser(const icu::UnicodeString& text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

    struct Parsed {
        long long value;
        std::size_t end;  // one past the last token used
        std::size_t words;
        bool isYear;
    };

    // Token i follows token i-1 with only blanks between (or a hyphen, when allowed).
    bool joined(std::size_t i, bool hyphenAllowed) const {
        if (i == 0 || i >= tokens_.size() || tokens_[i].lower.empty()) return false;
        const std::int32_t from = tokens_[i - 1].end;
        const std::int32_t to = tokens_[i].start;
        if (to <= from) return false;
        if (hyphenAllowed && to - from == 1 && text_.charAt(from) == u'-') return true;
        for (std::int32_t k = from; k < to; ++k)
            if (text_.charAt(k) != u' ' && text_.charAt(k) != u'\t') return false;
        return true;
    }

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
            if (joined(next, false))
                if (auto rest = belowThousand(next)) {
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

private:
    struct Part {
        long long value;
        std::size_t end;
        std::size_t words;
    };

    // A word before the pair that introduces a year ("in", "since", a month), or a pair that can
    // hardly be anything else: a century word before a two-word number ("nineteen ninety nine")
    // or before a last number that ends the clause ("born nineteen ninety.").
    bool saysYear(std::size_t i, long long century, const Part& rest) const {
        if (i > 0 && joined(i, false) && WordContext::isOneOf(tokens_[i - 1].lower, kYearLeadIns)) return true;
        if (century != 19 && century != 20) return false;
        return rest.words == 2 || !joined(rest.end, false);
    }

    static bool isMagnitude(const std::string& w) { return w == "hundred" || w == "thousand"; }

    const std::string& word(std::size_t i) const {
        static const std::string none;
        return i < tokens_.size() ? tokens_[i].lower : none;
    }

    std::optional<int> value(std::size_t i) const {
        if (i >= tokens_.size() || tokens_[i].lower.empty()) return std::nullopt;
        for (const auto& [name, v] : kNumberWords)
            if (name == tokens_[i].lower) return v;
        return std::nullopt;
    }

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

// Words before a clock time said as hour and minutes ("at three thirty").
constexpr std::array<std::string_view, 9> kClockLeadIns{
    "at", "by", "around", "until", "till", "from", "before", "after", "about",
};

bool isUnitOrTeenHour(std::string_view word) {
    for (const auto& [name, value] : kNumberWords)
        if (name == word) return value >= 1 && value <= 12;
    return false;
}

// An hour word and a minutes number said one after the other are a time where the words around
// show it: "at three thirty" -> "at 3:30", "three forty five pm" -> "3:45 pm" (not "3 45").
std::optional<std::pair<std::string, std::size_t>> clockTimeAt(const std::vector<Token>& tokens,
                                                               const CompoundParser& parser, std::size_t i) {
    if (i + 1 >= tokens.size() || !isUnitOrTeenHour(tokens[i].lower) || !parser.joined(i + 1, false))
        return std::nullopt;
    const auto minutes = parser.parseAt(i + 1);
    if (!minutes || minutes->isYear || minutes->value < 10 || minutes->value > 59) return std::nullopt;
    const bool ledIn = i > 0 && WordContext::isOneOf(tokens[i - 1].lower, kClockLeadIns);
    const bool meridiem = minutes->end < tokens.size() && parser.joined(minutes->end, false) &&
                          (tokens[minutes->end].lower == "am" || tokens[minutes->end].lower == "pm");
    if (!ledIn && !meridiem) return std::nullopt;
    const auto hour = numberWordValue(icu::UnicodeString::fromUTF8(tokens[i].lower));
    return std::pair{std::to_string(*hour) + ":" + std::to_string(minutes->value), minutes->end};
}

// Writes every run of two or more number words that forms one number as that number.
icu::UnicodeString joinCompoundNumbers(const icu::UnicodeString& text) {
    const std::vector<Token> tokens = letterTokens(text);
    const CompoundParser parser(text, tokens);
    icu::UnicodeString out;
    std::int32_t copied = 0;
    for (std::size_t i = 0; i < tokens.size();) {
        // The digits after "point" are decimals, not a number of their own.
        if (i > 0 && tokens[i - 1].lower == "point") {
            ++i;
            continue;
        }
        if (auto clock = clockTimeAt(tokens, parser, i)) {
            out.append(text, copied, tokens[i].start - copied);
            out.append(text::fromUtf8(clock->first));
            copied = tokens[clock->second - 1].end;
            i = clock->second;
            continue;
        }
        auto parsed = parser.parseAt(i);
        if (!parsed || parsed->words < 2) {
            ++i;
            continue;
        }
        out.append(text, copied, tokens[i].start - copied);
        out.append(text::fromUtf8(parsed->isYear || parsed->value < 1000 ? std::to_string(parsed->value)
                                                                          : grouped(parsed->value)));
        copied = tokens[parsed->end - 1].end;
        i = parsed->end;
    }
    if (copied == 0) return text;
    out.append(text, copied, text.length() - copied);
    return out;
}

// ---- Single words --------------------------------------------------------------------------

bool oneCounts(const icu::UnicodeString& text, const RegexMatch& m) {
    const std::string next = WordContext::nextWord(text, m.end);
    if (WordContext::isOneOf(next, kOneNumericFollowers)) return true;
    if (!next.empty() && next[0] >= '0' && next[0] <= '9') return true;
    const std::string previous = WordContext::previousWord(text, m.start);
    if (previous == "past") return true;  // "half past one"
    if (previous == "to" && WordContext::secondPreviousWord(text, m.start) == "quarter") return true;
    return WordContext::isOneOf(previous, kOneNumericLeadIns);
}

icu::UnicodeString convertNumberWords(const icu::UnicodeString& text) {
    static const Regex words = Regex::constant(kNumberWordPattern, kRegexCaseInsensitive);
    return words.replacingAll(text, [&](const RegexMatch& m) {
        const icu::UnicodeString word = m.group(text, 0);
        const auto value = numberWordValue(word);
        if (!value || (*value == 1 && !oneCounts(text, m))) return word;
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

icu::UnicodeString writeMoneyMarkers(icu::UnicodeString text) {
    if (text.indexOf(kMoneyOpen) < 0 && text.indexOf(kMoneyClose) < 0) return text;
    text.findAndReplace(icu::UnicodeString(kMoneyOpen), icu::UnicodeString(u'$'));
    text.findAndReplace(icu::UnicodeString(kMoneyClose), icu::UnicodeString());
    return text;
}

}  // namespace

Sentence convertSpokenNumbers(const Sentence& sentence) {
    icu::UnicodeString t = icu::UnicodeString(u' ') + text::fromUtf8(sentence.text) + icu::UnicodeString(u' ');
    t = joinCompoundNumbers(t);
    t = applyRules(t, kMoneyPhrases);
    t = convertNumberWords(t);
    t = applyRules(t, kMagnitudes);
    t = applyRules(t, kAmountsAndClock);
    t = applyRules(t, std::span(kClockPhrases).first(2));
    t = convertQuarterTo(t);
    t = applyRules(t, std::span(kClockPhrases).subspan(2));
    t = applyRules(t, kDates);
    t = applyRules(t, kFractionsAndPlacings);
    t = writeMoneyMarkers(t);
    Sentence out = sentence;
    out.text = text::toUtf8(text::trimmedSpacesAndTabs(t));
    return out;
}

}  // namespace vantrel
