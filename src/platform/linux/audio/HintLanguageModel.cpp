#include "platform/linux/audio/HintLanguageModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace vantrel::platform::linux_audio {
namespace {

// ARPA's "impossible": the words the hint model must know (sentence marks, a phrase's words) but
// gives nothing to.
constexpr const char* kNever = "-99.0000";

// The decoder reads ARPA numbers with a decimal point whatever the locale, so they are written
// without the locale too (printf would write "-1,2041" under de_DE).
std::string log10Text(double p) {
    if (p <= 0) return kNever;
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::log10(p), std::chars_format::fixed, 4);
    return error == std::errc() ? std::string(buffer, end) : kNever;
}

}  // namespace

double HintLanguageModel::liftedProbability(std::size_t mainVocabularySize) {
    if (mainVocabularySize == 0) return 0;
    return std::min(1.0, liftInVocabularyWords / static_cast<double>(mainVocabularySize));
}

double HintLanguageModel::hintProbability(double mainProbability, double lifted, double languageWeight) {
    if (!(languageWeight > 0)) return 0.0;
    const double missing = std::pow(lifted, languageWeight) - std::pow(mainProbability, languageWeight);
    return missing > 0 ? std::min(1.0, std::pow(missing / share, 1.0 / languageWeight)) : 0.0;
}

std::string HintLanguageModel::arpa(const std::vector<Word>& words, const std::vector<Pair>& pairs,
                                    std::size_t mainVocabularySize, double languageWeight) {
    const double lifted = liftedProbability(mainVocabularySize);
    std::set<std::string_view> hintWords;  // words only their hint makes likely
    for (const auto& w : words)
        if (w.hinted && hintProbability(w.mainProbability, lifted, languageWeight) > 0) hintWords.insert(w.word);
    // What each pair adds where its first word was heard; the first word's back-off leaves the
    // rest to every other word, so the hint model's words after it still sum to one.
    std::vector<std::pair<const Pair*, double>> lifts;
    std::map<std::string, double> following;
    for (const auto& pair : pairs) {
        const double p = hintWords.contains(pair.first) ? phraseFollowProbability
                                                        : hintProbability(pair.mainProbability, lifted, languageWeight);
        if (p <= 0) continue;
        lifts.emplace_back(&pair, p);
        following[pair.first] += p;
    }
    auto backoff = [&](const std::string& word) {
        const auto it = following.find(word);
        return it == following.end() ? std::string() : " " + log10Text(std::max(0.0, 1.0 - it->second));
    };
    std::ostringstream out;
    out << "\\data\\\nngram 1=" << words.size() + 2 << "\n";
    if (!lifts.empty()) out << "ngram 2=" << lifts.size() << "\n";
    out << "\n\\1-grams:\n";
    out << kNever << " <s>\n";
    out << kNever << " </s>\n";
    for (const auto& w : words)
        out << log10Text(w.hinted ? hintProbability(w.mainProbability, lifted, languageWeight) : 0.0) << " " << w.word
            << backoff(w.word) << "\n";
    if (!lifts.empty()) {
        out << "\n\\2-grams:\n";
        for (const auto& [pair, p] : lifts) out << log10Text(p) << " " << pair->first << " " << pair->second << "\n";
    }
    out << "\n\\end\\\n";
    return out.str();
}

}  // namespace vantrel::platform::linux_audio
