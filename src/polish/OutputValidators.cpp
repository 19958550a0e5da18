#include "polish/OutputValidators.h"

#include "app/Logger.h"
#include "polish/Capitalization.h"
#include "polish/PolishUtilities.h"
#include "polish/SpokenNumbers.h"
#include "text/Unicode.h"
#include "text/Words.h"

#include <algorithm>
#include <array>
#include <set>

namespace vantrel {
namespace {

constexpr std::string_view kLinkPattern = R"(https?://[^\s<>"']+)";
constexpr std::string_view kEmailPattern = R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})";
constexpr std::string_view kNumberPattern = R"(\b\d+(?:[.,:]\d+)*(?:%|\s?(?:AM|PM|am|pm))?\b)";

std::size_t countMatches(std::string_view text, std::string_view pattern) {
    return regexMatches(text, pattern).size();
}

// A link as a reader takes it: the marks a sentence glues after it ("see https://a.io/x." or
// "https://a.io/x, then") are not part of it, and the polisher may add or drop them.
std::string withoutTrailingMarks(std::string link) {
    while (!link.empty() && std::string_view(".,;:!?)]}").find(link.back()) != std::string_view::npos) link.pop_back();
    return link;
}

// Every match of the source must be somewhere in the candidate, exactly (links compared without
// the punctuation after them).
void checkPreserved(std::string_view source, std::string_view candidate, std::string_view pattern,
                    std::string_view label, std::vector<std::string>& warnings, bool& failed) {
    const bool links = pattern == kLinkPattern;
    const auto inSource = regexMatches(source, pattern);
    if (inSource.empty()) return;
    std::set<std::string> found;
    for (auto& item : regexMatches(candidate, pattern)) found.insert(links ? withoutTrailingMarks(item) : item);
    for (const auto& item : inSource)
        if (!found.count(links ? withoutTrailingMarks(item) : item)) {
            warnings.push_back(std::string(label) + item);
            failed = true;
        }
}

// The digits of a number without its unit marker ("3:30pm" -> "3:30", "10%" -> "10").
std::string numericCore(std::string_view number) {
    std::size_t end = number.size();
    while (end > 0) {
        const char c = number[end - 1];
        if ((c >= '0' && c <= '9')) break;
        --end;
    }
    return std::string(number.substr(0, end));
}

std::vector<std::string> components(const std::string& core) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : core) {
        if (c == '.' || c == ',' || c == ':') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// A number survives when its digits survive: the polisher itself writes "10 percent" as "10%",
// "3:30pm" as "3:30 pm", "5 thousand" as "5,000" and "3 o'clock" as "3:00", none of which loses
// anything. A number whose digits are gone, or changed, is lost.
void checkNumbers(std::string_view source, std::string_view candidate, std::vector<std::string>& warnings,
                  bool& failed) {
    const auto inSource = regexMatches(source, kNumberPattern);
    if (inSource.empty()) return;
    std::set<std::string> cores;
    std::set<std::string> parts;
    for (const auto& n : regexMatches(candidate, kNumberPattern)) {
        const std::string core = numericCore(n);
        cores.insert(core);
        for (auto& p : components(core)) parts.insert(std::move(p));
    }
    for (const auto& n : inSource) {
        const std::string core = numericCore(n);
        if (cores.count(core) || parts.count(core)) continue;
        warnings.push_back("Number not preserved: " + n);
        failed = true;
    }
}

// Words said to make up one number ("one eight hundred four four four ...").
constexpr std::array<std::string_view, 8> kNumberRunWords{
    "hundred", "thousand", "million", "billion", "point", "oh", "double", "triple",
};

bool saidInANumber(std::string_view word) {
    while (!word.empty() && std::string_view(".,;:!?").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    const std::string lower = text::lowercased(word);
    return isSpokenNumberWord(lower) ||
           std::find(kNumberRunWords.begin(), kNumberRunWords.end(), lower) != kNumberRunWords.end();
}

// The source's words as the candidate may fairly have them: a number said in words is written as
// one ("five five five one two one two" -> "555-1212"), so a run of number words counts once.
std::size_t sourceWordCount(std::string_view source) {
    std::size_t count = 0;
    bool inNumber = false;
    for (const auto& word : text::spaceWords(source)) {
        const bool number = saidInANumber(word);
        if (!number || !inNumber) ++count;
        inNumber = number;
    }
    return count;
}

}  // namespace

std::size_t validatorWordCount(std::string_view text) { return text::spaceWordCount(text); }

std::string selfValidate(std::string_view candidate, std::string_view source) {
    const std::size_t s = sourceWordCount(source);
    const std::size_t c = validatorWordCount(candidate);
    if (s >= 11 && c < static_cast<std::size_t>(static_cast<double>(s) * 0.3)) {
        Logger::log("[WARNING] Self-validation: word count dropped substantially (" + std::to_string(s) + " \u2192 " +
                        std::to_string(c) + ")",
                    Logger::Category::general, Logger::Type::Default);
        if (c <= 2) return std::string(source);
    }
    if (containsPlaceholder(candidate))
        Logger::log("[WARNING] Self-validation: un-removed placeholders found", Logger::Category::general,
                    Logger::Type::Default);
    icu::UnicodeString text = text::fromUtf8(candidate);
    // The stray letter goes, the sentence boundary stays: "Done. a . Next" -> "Done. Next".
    if (auto stray = Regex::cached(R"(\.\s+([A-Za-z])\s+\.)")) text = stray->replacingAll(text, icu::UnicodeString(u"."));
    return text::toUtf8(capitalizingFirstLetter(text));
}

SemanticValidation validateSemanticPreservation(std::string_view candidate, std::string_view source,
                                                std::optional<std::string_view> kept) {
    SemanticValidation result;
    bool failed = false;
    const std::string_view facts = kept.value_or(source);
    checkPreserved(source, candidate, kLinkPattern, "URL not preserved: ", result.warnings, failed);
    checkPreserved(source, candidate, kEmailPattern, "Email not preserved: ", result.warnings, failed);
    checkNumbers(facts, candidate, result.warnings, failed);

    const std::size_t negationsBefore = countMatches(text::lowercased(facts), kNegationPattern);
    const std::size_t negationsAfter = countMatches(text::lowercased(candidate), kNegationPattern);
    if (negationsAfter < negationsBefore && !isNegationRephrase(facts, candidate)) {
        result.warnings.push_back("Negation count dropped from " + std::to_string(negationsBefore) + " to " +
                                  std::to_string(negationsAfter));
        failed = true;
    }

    const std::string candidateLower = text::lowercased(candidate);
    for (const auto& name : likelyNames(facts))
        if (candidateLower.find(text::lowercased(name)) == std::string::npos) {
            result.warnings.push_back("Likely name not preserved: " + name);
            failed = true;
        }

    if (containsPlaceholder(candidate)) {
        result.warnings.emplace_back("Opaque placeholder remained in output");
        failed = true;
    }

    const std::size_t s = sourceWordCount(source);
    const std::size_t c = validatorWordCount(candidate);
    bool revert = failed;
    if (s >= 13 && c < static_cast<std::size_t>(static_cast<double>(s) * 0.3)) {
        result.warnings.emplace_back("Semantic shrinkage exceeded safe threshold");
        if (c <= 3) revert = true;
    }
    result.reverted = revert;
    result.text = revert ? std::string(source) : std::string(candidate);
    return result;
}

}  // namespace vantrel
