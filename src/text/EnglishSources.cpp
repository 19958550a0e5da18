/*
 * Scores how likely a sentence ends in the gap between two words, by putting up to five lookups to
 * the caller's source and adding their logs. It also provides a source that answers nothing, with
 * which the score is none.
 */
#include "text/EnglishSources.h"

#include <array>
#include <string>

namespace vantrel::text {
namespace {

class NoEnglishSources final : public EnglishSources {
public:
    std::optional<double> log10Probability(std::string_view, std::span<const std::string_view>) const override {
        return std::nullopt;
    }
    LexicalSenses senses(std::string_view) const override { return {}; }
};

constexpr std::string_view kStart = "<s>";
constexpr std::string_view kEnd = "</s>";

}  // namespace

const EnglishSources& noEnglishSources() {
    // Built once on first use, even with several threads calling, so the reference outlives the
    // call.
    static const NoEnglishSources none;
    return none;
}

std::optional<double> sentenceEndOdds(const EnglishSources& sources, std::span<const std::string> words,
                                      std::size_t at) {
    // A gap needs a word on both sides; this also keeps both index reads below in range.
    if (at == 0 || at >= words.size()) return std::nullopt;
    // The model is a trigram model: two words either side carry all it knows of the gap.
    const std::string_view before1 = words[at - 1];
    const std::string_view before2 = at >= 2 ? std::string_view(words[at - 2]) : kStart;
    const std::string_view after1 = words[at];
    const std::array<std::string_view, 2> last{before2, before1};
    const std::array<std::string_view, 1> opened{kStart};
    const auto end = sources.log10Probability(kEnd, last);
    const auto startsAfresh = sources.log10Probability(after1, opened);
    const auto goesOn = sources.log10Probability(after1, last);
    if (!end || !startsAfresh || !goesOn) return std::nullopt;
    // Logs, so products become sums: -1 + -2 - (-4) = 1 makes an end ten times likelier.
    double odds = *end + *startsAfresh - *goesOn;
    if (at + 1 < words.size()) {
        const std::string_view after2 = words[at + 1];
        const std::array<std::string_view, 2> afresh{kStart, after1};
        const std::array<std::string_view, 2> on{before1, after1};
        const auto second = sources.log10Probability(after2, afresh);
        const auto secondOn = sources.log10Probability(after2, on);
        // Added only as a pair: one side alone would tilt the odds.
        if (second && secondOn) odds += *second - *secondOn;
    }
    return odds;
}

}  // namespace vantrel::text
