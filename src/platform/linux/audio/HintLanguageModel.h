#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::platform::linux_audio {

// The small language model of the recognition hints, blended into the main model with a fixed
// share. A hint lifts a word to the probability an ordinary word of the main vocabulary has, and
// no further: a few hints do not weigh more each than many, and a hint never outweighs the words
// the main model expects in context. A word the main model already finds that likely gets
// nothing from its hint.
//
// A phrase keeps its words together only where its first word is one the hints bring: a name's
// next word follows it at `phraseFollowProbability`, and the whole phrase stays no likelier than
// an ordinary word, since its first word is. Where the main model knows the first word at least
// as well as an ordinary word ("my" of "my address", the spoken side of a replacement), its
// followers are the main model's to weigh: the phrase's next word is lifted there to an ordinary
// word's probability and no further, so "my dress" stays "my dress".
//
// A command phrase ("scratch that", "new line") is said in the middle of ordinary speech, where
// the main model finds its second word unlikely after its first: after its first word, the second
// is made `commandBoost` times as likely as the main model finds it, in every context the main
// model tells apart by the word before (a trigram, or a back-off of its own), so that the words
// around a phrase keep what the main model says of them: "they launched a new line" stays "a new
// line" where it would become "in new line" if "line" were as likely after "new" in any context.
// A word of the dictionary that says both words of a command, with the sounds its second word is
// reduced to after the first ("scratch 'at"), is `togetherBoost` times as likely as the main model
// finds the two words in turn where it knows nothing of the word before. It is not given the
// command's boost: said alone, the reduced sounds are other words ("scratch it", "scratch at"), and
// the main model's odds between them and the command are what keep those words.
// Such a command also comes as a word of the dictionary with its second word's own sounds
// ("scratch+that"): said in one breath, the sounds across the join are those inside one word, which
// the decoder weighs better than two words meeting. That word is as likely as the command where
// the word before tells the main model nothing (its first word, then its boosted second), whatever
// was said before it: a command breaks into the sentence, and the words before it say nothing of
// it. Unlike the reduced word, its sounds are the command's own and no ordinary words', so it is
// given the command's odds.
// A command that points back at what came before ("scratch that") gets neither its boost nor its
// words said in one breath at the start of what is heard, where it has nothing to point at: there
// the main model alone weighs it, and "scratch out the old name" said first keeps its words.
// Nothing else of a phrase is lifted: a word alone, or a later pair, would be lifted wherever it
// is said ("the last" of "scratch the last sentence"), and the first word's other followers keep
// all they had ("scratch the surface").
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
    // Where a phrase's first word, one the hints bring, was heard: the hint model's probability
    // of the phrase's next word.
    static constexpr double phraseFollowProbability = 0.5;
    // How many times as likely a command phrase's second word is after its first as the main
    // model finds it there, up to what the blend can give.
    static constexpr double commandBoost = 100;
    // And no more than this many times as likely as the word the main model expects most after
    // the first: where that word is common after it, the sound tells them apart ("delete it" stays
    // "delete it" where "it" is nine times likelier than "that").
    static constexpr double commandOverLikeliest = 4;
    // How many times as likely a word that says a command whole is as its words in turn.
    static constexpr double togetherBoost = 2;

    struct Word {
        std::string word;  // as the recognizer spells it (lower case)
        // The word's unigram probability in the main model (0 when it has none).
        double mainProbability = 0;
        // A word the model only keeps in its vocabulary gets nothing.
        bool hinted = true;
    };
    // Two words of a phrase, the second following the first.
    struct Pair {
        std::string first;
        std::string second;
        // The main model's probability of `second` right after `first` (0 when it has none).
        double mainProbability = 0;
    };

    // The opening pair of a command phrase.
    struct CommandPair {
        std::string first;
        std::string second;
        // The main model's probability of `second` right after `first`.
        double mainProbability = 0;
        // Where the word before `first` changes that: the word, and the main model's probability
        // of `second` after the two.
        std::vector<std::pair<std::string, double>> contexts;
        // The main model's probability of `first` alone.
        double firstProbability = 0;
        // The main model's probability of its likeliest word after `first` other than `second`.
        double likeliestFollower = 1;
        // The dictionary words that say the two as one, with the reduced sounds of `second` that
        // only follow `first` ("scratch 'at").
        std::vector<std::string> together;
        // Whether `second` points back at what was said before ("that"): said first, such a
        // command has nothing to point at.
        bool pointsBack = false;
        // The dictionary words that say the two as one with the sounds of `second` itself.
        std::vector<std::string> whole{};
    };

    // The probability a hint lifts a word to, for a main model of that many words.
    static double liftedProbability(std::size_t mainVocabularySize);
    // The hint model's probability of a word, so that the blend at that language weight gives it
    // the lifted one (0 when the main model alone does).
    static double hintProbability(double mainProbability, double lifted, double languageWeight);
    // The model in ARPA form. Every word of a pair is one of `words`; the words of the commands
    // the model needs are added to its vocabulary at nothing.
    static std::string arpa(const std::vector<Word>& words, const std::vector<Pair>& pairs,
                            std::size_t mainVocabularySize, double languageWeight,
                            const std::vector<CommandPair>& commands = {});
};

}  // namespace vantrel::platform::linux_audio
