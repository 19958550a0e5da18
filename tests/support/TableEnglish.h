#pragma once

#include "text/EnglishSources.h"

#include <map>
#include <set>
#include <string>

namespace vantrel::test_support {

// English sources written out in a test: a lexicon of a few words, and a word-sequence model that
// hears a sentence end exactly where a word in `endsAfter` meets a word in `startsBefore`
// (`text::sentenceEndOdds` above zero there, below elsewhere).
struct TableEnglish final : text::EnglishSources {
    std::map<std::string, text::LexicalSenses, std::less<>> lexicon;
    std::set<std::string, std::less<>> endsAfter;
    std::set<std::string, std::less<>> startsBefore;

    std::optional<double> log10Probability(std::string_view word,
                                           std::span<const std::string_view> history) const override {
        if (word == "</s>") return !history.empty() && endsAfter.contains(history.back()) ? -0.5 : -3.0;
        if (history.size() == 1 && history[0] == "<s>") return startsBefore.contains(word) ? -1.0 : -3.0;
        return -2.5;
    }
    text::LexicalSenses senses(std::string_view word) const override {
        const auto found = lexicon.find(word);
        return found == lexicon.end() ? text::LexicalSenses{} : found->second;
    }
};

}  // namespace vantrel::test_support
