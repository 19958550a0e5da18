#include "polish/PhoneNumbers.h"

#include "polish/LetterTokens.h"
#include "polish/SpokenNumbers.h"
#include "polish/WordContext.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Words of calling: a run of digits a few words after one of them is a number to call.
constexpr std::array<std::string_view, 24> kCallingWords{
    "call",      "calls",   "calling", "called",  "phone",   "phoned",   "phoning",  "dial",
    "dialed",    "dialing", "text",    "texting", "texted",  "cell",     "mobile",   "fax",
    "telephone", "reach",   "ring",    "line",    "hotline", "helpline", "landline", "whatsapp",
};
// "number" says phone unless it is the number of something else.
constexpr std::array<std::string_view, 30> kOtherNumbers{
    "account", "card",    "order",   "tracking", "serial",   "confirmation", "reference", "case", "ticket",  "policy",
    "invoice", "routing", "member",  "customer", "id",       "pin",          "model",     "part", "version", "room",
    "flight",  "seat",    "license", "passport", "security", "employee",     "student",   "item", "page",    "lot",
};
constexpr std::size_t kCallingReach = 5;

// "5551212" -> "555-1212", "4155551212" -> "415-555-1212", "18004445555" -> "1-800-444-5555";
// nothing for digits without the shape of a phone number.
std::optional<std::string> phoneShape(const std::string& digits) {
    auto local = [](std::string_view d) { return std::string(d.substr(0, 3)) + "-" + std::string(d.substr(3)); };
    auto national = [&](std::string_view d) { return std::string(d.substr(0, 3)) + "-" + local(d.substr(3)); };
    if (digits.size() == 7) return local(digits);
    if (digits.size() == 10) return national(digits);
    if (digits.size() == 11 && digits[0] == '1') return "1-" + national(std::string_view(digits).substr(1));
    return std::nullopt;
}

class PhoneRun {
public:
    PhoneRun(const icu::UnicodeString& text, const std::vector<LetterToken>& words) : text_(text), words_(words) {}

    // Whole word k follows whole word k - 1 with only spaces and tabs between.
    bool joined(std::size_t k) const {
        return followsWithBlanks(text_, words_, k, false) && !words_[k - 1].lower.empty();
    }
    std::string_view word(std::size_t k) const { return k < words_.size() ? words_[k].lower : std::string_view(); }

    struct Digits {
        std::string digits;
        std::size_t end = 0;  // one past the last word read
        bool tollFree = false;
    };

    // The digits said from word i on: single digits, "oh" for a zero after one, "double" and
    // "triple", a toll-free "eight hundred" at the start, and two-digit groups after the first
    // three ("five five five twelve twelve") until the digits make a whole number.
    Digits read(std::size_t i) const {
        Digits run{{}, i, false};
        auto digitAt = [&](std::size_t k) -> std::optional<char> {
            if (k >= words_.size() || words_[k].lower.empty()) return std::nullopt;
            if (word(k) == "oh") return '0';
            const auto value = spokenNumberValue(word(k));
            if (!value || *value > 9) return std::nullopt;
            return static_cast<char>('0' + *value);
        };
        for (std::size_t k = i; k == i || joined(k);) {
            const std::string_view w = word(k);
            const int repeat = w == "double" ? 2 : w == "triple" ? 3 : 0;
            const auto value = spokenNumberValue(w);
            if (value && *value <= 9) {
                run.digits += static_cast<char>('0' + *value);
                ++k;
            } else if (w == "oh" && !run.digits.empty()) {
                run.digits += '0';
                ++k;
            } else if (repeat > 0 && joined(k + 1) && digitAt(k + 1)) {
                run.digits.append(static_cast<std::size_t>(repeat), *digitAt(k + 1));
                k += 2;
            } else if (w == "hundred" && opensTollFree(run.digits)) {
                run.digits += "00";
                run.tollFree = true;
                ++k;
            } else if (value && run.digits.size() >= 3 && !phoneShape(run.digits)) {
                // "twenty one" is one group of two digits; "twenty" alone is "20".
                int group = *value;
                ++k;
                if (group >= 20 && joined(k))
                    if (const auto unit = spokenNumberValue(word(k)); unit && *unit >= 1 && *unit <= 9) {
                        group += *unit;
                        ++k;
                    }
                run.digits += std::to_string(group);
            } else {
                break;
            }
            run.end = k;
        }
        return run;
    }

    // What the words around the run at [i, end) say it is.
    bool saysPhone(std::size_t i, std::size_t end) const {
        if (i >= 2 && joined(i) && joined(i - 1) && word(i - 2) == "area" && word(i - 1) == "code") return true;
        if (joined(end) && (word(end) == "extension" || word(end) == "ext")) return true;
        for (std::size_t back = 1; back <= kCallingReach && back <= i && joined(i - back + 1); ++back) {
            const std::size_t k = i - back;
            // "line five" right before the digits numbers a line of text; "my line is five ..." calls.
            if (WordContext::isOneOf(word(k), kCallingWords) && !(back == 1 && word(k) == "line")) return true;
            if (word(k) == "number" && !(k > 0 && joined(k) && WordContext::isOneOf(word(k - 1), kOtherNumbers)))
                return true;
        }
        return false;
    }

private:
    // "eight hundred", "one eight hundred": a toll-free prefix.
    static bool opensTollFree(const std::string& digits) {
        return (digits.size() == 1 && digits != "0") || (digits.size() == 2 && digits[0] == '1' && digits[1] != '0');
    }

    const icu::UnicodeString& text_;
    const std::vector<LetterToken>& words_;
};

}  // namespace

icu::UnicodeString writeSpokenPhoneNumbers(const icu::UnicodeString& text) {
    const std::vector<LetterToken> words = letterTokens(text);
    const PhoneRun runs(text, words);
    icu::UnicodeString out;
    std::int32_t copied = 0;
    for (std::size_t i = 0; i < words.size();) {
        const auto run = runs.read(i);
        const auto written = run.end > i ? phoneShape(run.digits) : std::nullopt;
        // A toll-free prefix says phone with seven digits after it ("eight hundred" and four is not one).
        const bool says = run.tollFree ? run.digits.size() >= 10 : runs.saysPhone(i, run.end);
        if (!written || !says) {
            // Never a part of a run: "five 555-1212" would mix words and digits.
            i = std::max(run.end, i + 1);
            continue;
        }
        out.append(text, copied, words[i].start - copied);
        out.append(icu::UnicodeString::fromUTF8(*written));
        copied = words[run.end - 1].end;
        i = run.end;
    }
    if (copied == 0) return text;
    out.append(text, copied, text.length() - copied);
    return out;
}

}  // namespace vantrel
