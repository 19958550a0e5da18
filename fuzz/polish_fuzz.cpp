// libFuzzer entry point for the rule-based polish stages; the unit tests replay it over a fixed
// corpus in the normal build.
#include "PipelineFuzzChecks.h"
#include "PolishFuzzChecks.h"

#include "polish/PolishUtilities.h"
#include "polish/Stage0RegionProtection.h"
#include "polish/Stage1Normalization.h"
#include "text/EnglishSources.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/locid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vantrel::fuzz {
namespace {

// English sources that read a verb and a sentence end almost everywhere, so that every path of
// the clause reader runs on what the fuzzer writes: a word's length picks how it reads.
class EverywhereEnglish final : public vantrel::text::EnglishSources {
public:
    std::optional<double> log10Probability(std::string_view word, std::span<const std::string_view>) const override {
        if (word.empty()) return std::nullopt;
        return -static_cast<double>(word.size() % 4);
    }
    vantrel::text::LexicalSenses senses(std::string_view word) const override {
        using Form = vantrel::text::LexicalSenses::VerbForm;
        const int n = static_cast<int>(word.size());
        return {n % 3, n % 2, 0, static_cast<Form>(n % 5)};
    }
};

const vantrel::text::EnglishSources& fuzzEnglish() {
    static const EverywhereEnglish english;
    return english;
}

// What the stages see of arbitrary bytes: invalid UTF-8 becomes U+FFFD at the boundary.
std::string asStageText(std::string_view bytes) {
    return text::toUtf8(text::fromUtf8(bytes));
}

std::string folded(std::string_view s) {
    icu::UnicodeString u = text::fromUtf8(s);
    u.foldCase();
    return text::toUtf8(u);
}

bool hasWords(std::string_view s) {
    return text::hasWordCharacter(text::fromUtf8(s));
}

bool isBlank(std::string_view s) {
    return text::trimmed(text::fromUtf8(s)).isEmpty();
}

// Words a user might have listed. Fixed, because every distinct word is a pattern compiled and
// kept for the life of the process: words taken from each input would grow the cache without end
// and make every run slow. The common ones ("so", "the", "I") occur in most inputs.
const std::vector<std::string>& userWords() {
    static const std::vector<std::string> words{"Acme", "C++", "so", "the", "I", "e-mail", "Zoë"};
    return words;
}

}  // namespace

std::optional<std::string> checkPolishStages(std::string_view bytes) {
    const std::string input = asStageText(bytes);
    const bool inputHasPlaceholders = containsPlaceholder(std::string_view(input));

    // Protection round trips.
    const ProtectionResult regions = protectRegions(input);
    if (restoreProtectedRegions(regions.text, regions.regions, {}) != input)
        return "protectRegions followed by restoration changed the text";
    const std::vector<std::string> words = collectUserWords(userWords());
    const ProtectionResult wordRegions = protectUserWords(regions.text, words);
    const std::string restored = restoreProtectedRegions(wordRegions.text, regions.regions, wordRegions.regions);
    if (folded(restored) != folded(input)) return "protectUserWords followed by restoration changed the text";

    // Each stage alone.
    struct StageRun {
        const char* name;
        std::string in;
        std::string out;
    };
    std::vector<StageRun> runs;
    runs.push_back({"normalizeShoutingStyleInput", input, normalizeShoutingStyleInput(input)});
    runs.push_back({"normalizeWhitespaceAndSpokenPunctuation", input, normalizeWhitespaceAndSpokenPunctuation(input)});
    runs.push_back({"removeSpeechArtifacts", input, removeSpeechArtifacts(input, fuzzEnglish())});
    runs.push_back({"insertSentenceBoundaries", input, insertSentenceBoundaries(input, fuzzEnglish())});
    Sentence whole;
    whole.text = input;
    runs.push_back({"insertSentenceCommas", input, insertSentenceCommas(whole).text});

    // Chained as the polisher runs them.
    const std::string shouted = normalizeShoutingStyleInput(input);
    const ProtectionResult chainRegions = protectRegions(shouted);
    const ProtectionResult chainWords = protectUserWords(chainRegions.text, collectUserWords({"Acme", "Globex"}));
    std::string text = normalizeWhitespaceAndSpokenPunctuation(chainWords.text);
    runs.push_back({"chain: normalizeWhitespaceAndSpokenPunctuation", chainWords.text, text});
    std::string next = removeSpeechArtifacts(text, fuzzEnglish());
    runs.push_back({"chain: removeSpeechArtifacts", text, next});
    text = next;
    next = insertSentenceBoundaries(text, fuzzEnglish());
    runs.push_back({"chain: insertSentenceBoundaries", text, next});
    text = next;
    std::vector<Sentence> sentences = splitSentences(text);
    for (auto& s : sentences) s = insertSentenceCommas(s);
    next = joinSentences(sentences);
    runs.push_back({"chain: insertCommas", joinSentences(splitSentences(text)), next});
    text = restoreProtectedRegions(next, chainRegions.regions, chainWords.regions);
    if (!inputHasPlaceholders && containsPlaceholder(std::string_view(text)))
        return "a placeholder character survived restoration";

    for (const auto& run : runs) {
        if (!inputHasPlaceholders && !std::string_view(run.name).starts_with("chain") &&
            containsPlaceholder(std::string_view(run.out)))
            return std::string(run.name) + " produced a placeholder character";
        if (hasWords(run.in) && isBlank(run.out)) return std::string(run.name) + " turned words into nothing";
    }
    return std::nullopt;
}

}  // namespace vantrel::fuzz

// Every pattern is compiled on its first use; doing that once up front keeps the first inputs from
// looking like hangs to the fuzzer's per-input timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    constexpr std::string_view warmUp = "Um so \"quoted\" and then Sarah said, however, I was like done period";
    (void)vantrel::fuzz::checkPolishStages(warmUp);
    (void)vantrel::fuzz::checkRuleBasedPipeline(warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto failure = vantrel::fuzz::checkPolishStages(input)) {
        std::fprintf(stderr, "polish stage check failed: %s\n", failure->c_str());
        std::abort();
    }
    if (auto failure = vantrel::fuzz::checkRuleBasedPipeline(input)) {
        std::fprintf(stderr, "rule-based pipeline check failed: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
