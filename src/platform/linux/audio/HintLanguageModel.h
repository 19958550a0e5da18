#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::platform::linux_audio {

// The small language model of the recognition hints, blended into the main model with a fixed
// share. A hint lifts a word to the probability an ordinary word of the main vocabulary has, and
// no further: a few hints do not weigh more each than many, and a hint never outweighs the words
// the main model expects in context. A word the main model already finds that likely gets
// nothing from its hint.
//
// The decoder blends the two models after raising each one's probabilities to the language
// weight: what it weighs for a word is main^w + share * hint^w. The main model keeps its whole
// weight: scaled by (1 - share) it cost every word heard the same toll, a penalty per word that
// made the search prefer fewer, longer words ("homeless to be" became "hello study").
struct HintLanguageModel {
    // Share of the hint model in the blend.
    static constexpr double share = 0.1;
    // A lifted word is as likely as this many words of the main vocabulary taken evenly.
    static constexpr double liftInVocabularyWords = 10;
    // Where a phrase's first word was heard, the hint model's probability of its next.
    static constexpr double phraseFollowProbability = 0.5;

    struct Word {
        std::string word;  // as the recognizer spells it (lower case)
        // The word's unigram probability in the main model (0 when it has none).
        double mainProbability = 0;
        // A word the model only keeps in its vocabulary gets nothing.
        bool hinted = true;
    };

    // The probability a hint lifts a word to, for a main model of that many words.
    static double liftedProbability(std::size_t mainVocabularySize);
    // The hint model's probability of a word, so that the blend at that language weight gives it
    // the lifted one (0 when the main model alone does).
    static double hintProbability(double mainProbability, double lifted, double languageWeight);
    // The model in ARPA form. Pairs are the words of a phrase, each followed by the next.
    static std::string arpa(const std::vector<Word>& words, const std::set<std::pair<std::string, std::string>>& pairs,
                            std::size_t mainVocabularySize, double languageWeight);
};

}  // namespace vantrel::platform::linux_audio
