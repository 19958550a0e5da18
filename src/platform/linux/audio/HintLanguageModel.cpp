#include "platform/linux/audio/HintLanguageModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace vantrel::platform::linux_audio {
namespace {

// ARPA's "impossible": the words the hint model must know (sentence marks, a phrase's words) but
// gives nothing to.
constexpr const char* kNever = "-99.0000";
constexpr std::string_view kStart = "<s>";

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
                                    std::size_t mainVocabularySize, double languageWeight,
                                    const std::vector<CommandPair>& commands) {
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
    // A command's second word after its first, `commandBoost` times the main model's: as the
    // hint model's pair where the word before tells the main model nothing more, and as a triple
    // with each word before that does. A pair a hint already lifts further keeps its lift.
    auto liftedSecond = [](const CommandPair& command, double mainProbability) {
        return std::min(commandBoost * mainProbability, commandOverLikeliest * command.likeliestFollower);
    };
    auto boosted = [&](const CommandPair& command, double mainProbability) {
        return hintProbability(mainProbability, liftedSecond(command, mainProbability), languageWeight);
    };
    std::vector<std::pair<const CommandPair*, double>> commandLifts;
    for (const auto& command : commands) {
        const double p = boosted(command, command.mainProbability);
        const auto hinted = std::find_if(lifts.begin(), lifts.end(), [&](const auto& lift) {
            return lift.first->first == command.first && lift.first->second == command.second;
        });
        if (hinted != lifts.end()) {
            if (hinted->second >= p) continue;
            following[command.first] -= hinted->second;
            lifts.erase(hinted);
        }
        commandLifts.emplace_back(&command, p);
        following[command.first] += p;
    }
    std::set<std::pair<std::string_view, std::string_view>> bigramsWritten;
    for (const auto& [pair, p] : lifts) bigramsWritten.insert({pair->first, pair->second});
    for (const auto& [command, p] : commandLifts) bigramsWritten.insert({command->first, command->second});
    // Each word before a command's first word that a triple names is a pair of its own, so that
    // the triple has its history, at what the model gave the first word there without it.
    std::vector<std::pair<std::string_view, std::string_view>> contextPairs;
    std::vector<std::tuple<std::string_view, std::string_view, std::string_view, double>> triples;
    // A command that points back is left to the main model at the start, whether or not the main
    // model tells the start apart: without a triple there, the pair's boost would apply.
    for (const auto& [command, p] : commandLifts) {
        bool startWritten = false;
        for (const auto& [before, mainProbability] : command->contexts) {
            if (bigramsWritten.insert({before, command->first}).second) contextPairs.emplace_back(before, command->first);
            const bool start = command->pointsBack && before == kStart;
            startWritten = startWritten || start;
            triples.emplace_back(before, command->first, command->second, start ? 0.0 : boosted(*command, mainProbability));
        }
        if (command->pointsBack && !startWritten) {
            if (bigramsWritten.insert({kStart, command->first}).second) contextPairs.emplace_back(kStart, command->first);
            triples.emplace_back(kStart, command->first, command->second, 0.0);
        }
    }
    std::set<std::string_view> vocabulary{"<s>", "</s>"};
    for (const auto& w : words) vocabulary.insert(w.word);
    std::set<std::string_view> added;  // command words the hints do not bring
    auto need = [&](std::string_view word) {
        if (!vocabulary.contains(word)) added.insert(word);
    };
    for (const auto& [command, p] : commandLifts) {
        need(command->first);
        need(command->second);
    }
    for (const auto& [before, first] : contextPairs) need(before);
    // The words that say a command whole: the first word alone, then the second after it. The main
    // model gives them nothing, so the hint model gives the whole of what the blend weighs.
    auto alone = [&](double p) {
        return languageWeight > 0 ? std::min(1.0, std::pow(std::pow(p, languageWeight) / share, 1.0 / languageWeight))
                                  : 0.0;
    };
    std::vector<std::pair<std::string_view, double>> together;
    std::vector<std::string_view> notAtStart;  // nothing after the start, which the unigram would give
    for (const auto& command : commands) {
        const std::pair<const std::vector<std::string>*, double> kinds[] = {
            {&command.together, alone(togetherBoost * command.firstProbability * command.mainProbability)},
            {&command.whole, alone(command.firstProbability * liftedSecond(command, command.mainProbability))},
        };
        for (const auto& [words, p] : kinds)
            for (const auto& word : *words) {
                if (vocabulary.contains(word)) continue;
                together.emplace_back(word, p);
                if (command.pointsBack) notAtStart.push_back(word);
            }
    }

    auto backoff = [&](const std::string& word) {
        const auto it = following.find(word);
        return it == following.end() ? std::string() : " " + log10Text(std::max(0.0, 1.0 - it->second));
    };
    std::ostringstream out;
    const std::size_t bigrams = lifts.size() + commandLifts.size() + contextPairs.size() + notAtStart.size();
    out << "\\data\\\nngram 1=" << words.size() + added.size() + together.size() + 2 << "\n";
    if (bigrams) out << "ngram 2=" << bigrams << "\n";
    if (!triples.empty()) out << "ngram 3=" << triples.size() << "\n";
    out << "\n\\1-grams:\n";
    out << kNever << " <s>\n";
    out << kNever << " </s>\n";
    for (const auto& w : words)
        out << log10Text(w.hinted ? hintProbability(w.mainProbability, lifted, languageWeight) : 0.0) << " " << w.word
            << backoff(w.word) << "\n";
    for (const auto word : added) out << kNever << " " << word << backoff(std::string(word)) << "\n";
    for (const auto& [word, p] : together) out << log10Text(p) << " " << word << "\n";
    if (bigrams) {
        std::map<std::string_view, double> unigram;
        for (const auto& w : words)
            if (w.hinted) unigram[w.word] = hintProbability(w.mainProbability, lifted, languageWeight);
        auto backedOff = [&](std::string_view before, std::string_view word) {
            const auto it = following.find(std::string(before));
            const double left = it == following.end() ? 1.0 : std::max(0.0, 1.0 - it->second);
            return unigram.contains(word) ? left * unigram.at(word) : 0.0;
        };
        out << "\n\\2-grams:\n";
        for (const auto& [pair, p] : lifts) out << log10Text(p) << " " << pair->first << " " << pair->second << "\n";
        for (const auto& [command, p] : commandLifts)
            out << log10Text(p) << " " << command->first << " " << command->second << "\n";
        for (const auto& [before, first] : contextPairs)
            out << log10Text(backedOff(before, first)) << " " << before << " " << first << "\n";
        for (const auto word : notAtStart) out << kNever << " " << kStart << " " << word << "\n";
    }
    if (!triples.empty()) {
        out << "\n\\3-grams:\n";
        for (const auto& [before, first, second, p] : triples)
            out << log10Text(p) << " " << before << " " << first << " " << second << "\n";
    }
    out << "\n\\end\\\n";
    return out.str();
}

}  // namespace vantrel::platform::linux_audio
