#include "platform/linux/audio/HintLanguageModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

using vantrel::platform::linux_audio::HintLanguageModel;

namespace {

constexpr std::size_t kVocabulary = 72547;  // the installed US English model
constexpr double kLanguageWeight = 6.5;     // the decoder's

// The log10 probabilities of an ARPA text by n-gram ("word" or "first second"), and the back-off
// of a word under "word backoff".
std::map<std::string, double> ngrams(const std::string& arpa) {
    std::map<std::string, double> out;
    std::istringstream in(arpa);
    int order = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "\\1-grams:")
            order = 1;
        else if (line == "\\2-grams:")
            order = 2;
        else if (line == "\\3-grams:")
            order = 3;
        else if (line.empty() || line[0] == '\\')
            continue;
        else if (order > 0) {
            std::istringstream fields(line);
            double p = 0;
            std::string key;
            fields >> p;
            for (int i = 0; i < order; ++i) {
                std::string word;
                fields >> word;
                key += (i ? " " : "") + word;
            }
            out[key] = p;
            if (double backoff = 0; order == 1 && fields >> backoff) out[key + " backoff"] = backoff;
        }
    }
    return out;
}

double probability(double log10p) { return log10p <= -99 ? 0.0 : std::pow(10.0, log10p); }

// The probability the decoder's blend amounts to for a word: it weighs each model's probability
// raised to the language weight, the main model whole and the hint model at its share.
double blended(double mainProbability, double hintLog10) {
    const double weighed = std::pow(mainProbability, kLanguageWeight) +
                           HintLanguageModel::share * std::pow(probability(hintLog10), kLanguageWeight);
    return std::pow(weighed, 1 / kLanguageWeight);
}

TEST(HintLanguageModel, AHintLiftsAWordToAnOrdinaryWordsProbabilityHoweverShortTheList) {
    const double lifted = HintLanguageModel::liftedProbability(kVocabulary);
    // Above a word of the main vocabulary taken evenly, far below a frequent word ("the" is about
    // 0.04, "team" 3e-4).
    EXPECT_GT(lifted, 2.0 / kVocabulary);
    EXPECT_LT(lifted, 3e-4);
    for (std::size_t count : {1u, 6u, 250u}) {
        std::vector<HintLanguageModel::Word> words;
        for (std::size_t i = 0; i < count; ++i) words.push_back({"word" + std::to_string(i), 0.0});
        const auto model = ngrams(HintLanguageModel::arpa(words, {}, kVocabulary, kLanguageWeight));
        for (const auto& w : words) EXPECT_NEAR(blended(0.0, model.at(w.word)), lifted, lifted * 1e-3) << count;
    }
}

TEST(HintLanguageModel, WhatAHintAddsDependsOnWhatTheMainModelAlreadyGives) {
    const double lifted = HintLanguageModel::liftedProbability(kVocabulary);
    struct Case {
        const char* word;
        double mainProbability;
        double expectedBlend;  // 0: the hint adds nothing
    };
    const Case cases[] = {
        {"vantrel", 0.0, lifted},  // unknown to the main model
        {"saas", 1e-7, lifted},    // a rare word of the dictionary
        {"team", 3e-4, 0},         // an ordinary word already more likely
        {"the", 0.04, 0},
    };
    std::vector<HintLanguageModel::Word> words;
    for (const auto& c : cases) words.push_back({c.word, c.mainProbability});
    const auto model = ngrams(HintLanguageModel::arpa(words, {}, kVocabulary, kLanguageWeight));
    for (const auto& c : cases) {
        if (c.expectedBlend == 0) {
            EXPECT_EQ(probability(model.at(c.word)), 0.0) << c.word;
        } else {
            EXPECT_NEAR(blended(c.mainProbability, model.at(c.word)), c.expectedBlend, c.expectedBlend * 1e-3)
                << c.word;
        }
    }
    // The end of a sentence owes nothing to the hints.
    EXPECT_EQ(probability(model.at("</s>")), 0.0);
}

// A word hinted by an earlier request stays in the model's vocabulary, at nothing.
TEST(HintLanguageModel, AWordNoLongerHintedIsKeptAtNothing) {
    const auto model = ngrams(HintLanguageModel::arpa({{"okafor", 0.0, false}}, {}, kVocabulary, kLanguageWeight));
    ASSERT_TRUE(model.contains("okafor"));
    EXPECT_EQ(probability(model.at("okafor")), 0.0);
}

// A name's words stay together: after its first word, one only the hints bring, its next word
// follows as the phrase says. After a first word the main model knows as well as an ordinary word
// ("my" of "my address", the spoken side of a replacement), the next word is lifted to an
// ordinary word's probability there and no further, and not at all where the main model already
// expects it.
TEST(HintLanguageModel, APhrasesNextWordFollowsANameButNeverOutweighsACommonWordsFollowers) {
    const double lifted = HintLanguageModel::liftedProbability(kVocabulary);
    const std::vector<HintLanguageModel::Word> words{
        {"zovi", 0.0}, {"ridi", 0.0}, {"my", 0.01}, {"address", 3e-4}, {"okafor", 1e-7}};
    const std::vector<HintLanguageModel::Pair> pairs{
        {"zovi", "ridi", 0.0},
        {"my", "address", 1e-3},  // after "my", likelier than an ordinary word anywhere
        {"my", "okafor", 1e-7},
    };
    const auto model = ngrams(HintLanguageModel::arpa(words, pairs, kVocabulary, kLanguageWeight));
    EXPECT_NEAR(probability(model.at("zovi ridi")), HintLanguageModel::phraseFollowProbability, 1e-3);
    EXPECT_NEAR(blended(1e-7, model.at("my okafor")), lifted, lifted * 1e-3);
    EXPECT_FALSE(model.contains("my address"));
    EXPECT_FALSE(model.contains("ridi zovi"));
    // After a phrase's first word the other words keep what its pairs leave; after any other
    // word, all of their weight.
    EXPECT_NEAR(model.at("zovi backoff"), std::log10(1 - HintLanguageModel::phraseFollowProbability), 1e-4);
    EXPECT_NEAR(model.at("my backoff"), std::log10(1 - probability(model.at("my okafor"))), 1e-4);
    for (const char* word : {"ridi", "address", "okafor"}) EXPECT_FALSE(model.contains(std::string(word) + " backoff"));
}

// A command phrase's second word after its first is made as many times likelier as the boost
// says, in each context the main model tells apart by the word before, so the words around it keep
// their odds ("a new line" against "in new line"); no more than the blend can give, nor than a few
// times the word the main model expects most after the first ("delete it"); not where a hint lifts
// the pair further; nothing else of the phrase or of its words is lifted, so the first word's other
// followers keep what the main model gives them ("scratch the surface").
TEST(HintLanguageModel, ACommandsOpeningPairIsBoostedInEveryContextAndNothingElseIs) {
    const double boost = HintLanguageModel::commandBoost;
    const std::vector<HintLanguageModel::Word> words{{"zovi", 0.0}, {"ridi", 0.0}};
    const std::vector<HintLanguageModel::Pair> pairs{{"zovi", "ridi", 0.0}};
    const std::vector<HintLanguageModel::CommandPair> commands{
        {"new", "line", 1e-3, {{"a", 2e-3}, {"in", 1e-4}, {"<s>", 5e-4}}, 0, 1, {}},
        {"scratch", "that", 0.03, {}, 0, 1, {}},  // boosted past what the blend can give
        {"zovi", "ridi", 1e-9, {}, 0, 1, {}},     // the hint's own phrase lifts it further
        // The main model expects another word far more after "delete" ("it").
        {"delete", "that", 0.017, {{"please", 0.02}}, 0, 0.1, {}},
    };
    const auto model = ngrams(HintLanguageModel::arpa(words, pairs, kVocabulary, kLanguageWeight, commands));
    EXPECT_NEAR(blended(1e-3, model.at("new line")), boost * 1e-3, boost * 1e-6);
    EXPECT_NEAR(blended(2e-3, model.at("a new line")), boost * 2e-3, boost * 2e-6);
    EXPECT_NEAR(blended(1e-4, model.at("in new line")), boost * 1e-4, boost * 1e-7);
    EXPECT_NEAR(blended(5e-4, model.at("<s> new line")), boost * 5e-4, boost * 5e-7);
    EXPECT_NEAR(model.at("scratch that"), 0.0, 1e-4);  // probability 1 in the hint model
    const double overLikeliest = HintLanguageModel::commandOverLikeliest * 0.1;
    EXPECT_NEAR(blended(0.017, model.at("delete that")), overLikeliest, overLikeliest * 1e-3);
    EXPECT_NEAR(blended(0.02, model.at("please delete that")), overLikeliest, overLikeliest * 1e-3);
    EXPECT_NEAR(probability(model.at("zovi ridi")), HintLanguageModel::phraseFollowProbability, 1e-3);
    // The triples' histories are pairs of their own at what the model gave them without (nothing,
    // as no hint lifts "new"); the command words and the words before are in the vocabulary at
    // nothing.
    for (const char* pair : {"a new", "in new", "<s> new"}) EXPECT_EQ(probability(model.at(pair)), 0.0) << pair;
    for (const char* word : {"new", "line", "scratch", "that", "a", "in"})
        EXPECT_EQ(probability(model.at(word)), 0.0) << word;
    EXPECT_FALSE(model.contains("scratch the"));
    // A first word a hint lifts keeps that lift after a word before it that a triple names.
    const std::vector<HintLanguageModel::Word> hinted{{"zovi", 0.0}};
    const auto withHint = ngrams(HintLanguageModel::arpa(hinted, {}, kVocabulary, kLanguageWeight,
                                                         {{"zovi", "line", 1e-3, {{"a", 2e-3}}, 0, 1, {}}}));
    EXPECT_NEAR(withHint.at("a zovi"), withHint.at("zovi"), 1e-4);
    EXPECT_FALSE(model.contains("line backoff"));
    // After a command's first word the other words keep what the lifts leave.
    EXPECT_NEAR(model.at("new backoff"), std::log10(1 - probability(model.at("new line"))), 1e-4);
}

// A word that says a command whole is its first word followed by its second as the main model
// finds them, times its own boost, and not the pair's boost: its reduced sounds are heard in place
// of ordinary words ("scratch it", "scratch at"), which keep what the main model gives them unless
// the command is clearly likelier. Nothing comes before or after it but the main model's words.
TEST(HintLanguageModel, AWordSayingACommandWholeIsAsLikelyAsItsWordsInTurn) {
    const std::vector<HintLanguageModel::CommandPair> commands{
        {"scratch", "that", 0.03, {}, 2e-5, 1, {"scratch_that"}},
        {"delete", "that", 1e-6, {}, 1e-5, 1, {"delete_that"}},
        {"new", "line", 1e-3, {}, 1e-3, 1, {}},
    };
    const auto model = ngrams(HintLanguageModel::arpa({}, {}, kVocabulary, kLanguageWeight, commands));
    for (const auto& [word, expected] : {std::pair{"scratch_that", 2e-5 * 0.03}, std::pair{"delete_that", 1e-5 * 1e-6}})
        EXPECT_NEAR(blended(0.0, model.at(word)), HintLanguageModel::togetherBoost * expected, expected * 1e-2) << word;
    // The pair itself keeps its boost.
    EXPECT_GT(blended(0.03, model.at("scratch that")), 0.03 * HintLanguageModel::togetherBoost);
    for (const auto& [ngram, p] : model) {
        if (ngram.find('_') == std::string::npos) continue;
        EXPECT_TRUE(ngram == "scratch_that" || ngram == "delete_that") << ngram;
    }
}

// A command said in one breath with its second word's own sounds is one word as likely as the
// command after its first word where the word before tells nothing, the pair's boost and its cap
// included, and the same after any word: the words before a command say nothing of it. Each of the
// word's pronunciations is known to the hint model at the word's odds. Said with the second word
// reduced, the one word keeps only its own boost over the words in turn; a take-back gets neither
// word at the start of what is heard.
TEST(HintLanguageModel, ACommandSaidInOneBreathIsAsLikelyAsTheCommandWhateverCameBefore) {
    const double boost = HintLanguageModel::commandBoost;
    const double cap = HintLanguageModel::commandOverLikeliest;
    HintLanguageModel::CommandPair scratch{"scratch", "that", 0.03, {{"to", 0.029}}, 2e-5, 0.07, {"scratch_that"}};
    scratch.pointsBack = true;
    scratch.whole = {"scratch+that", "scratch+that(2)"};
    // Where the boost stays under the cap, the whole word is the boosted command.
    HintLanguageModel::CommandPair quote{"open", "quote", 1e-5, {}, 3e-4, 0.2, {}};
    quote.whole = {"open+quote"};
    const auto model = ngrams(HintLanguageModel::arpa({}, {}, kVocabulary, kLanguageWeight, {scratch, quote}));
    struct Case {
        const char* word;
        double blended;
    };
    const Case cases[] = {
        {"scratch+that", 2e-5 * cap * 0.07},
        {"scratch+that(2)", 2e-5 * cap * 0.07},
        {"open+quote", 3e-4 * boost * 1e-5},
        {"scratch_that", HintLanguageModel::togetherBoost * 2e-5 * 0.03},
    };
    for (const auto& c : cases) EXPECT_NEAR(blended(0.0, model.at(c.word)), c.blended, c.blended * 1e-2) << c.word;
    // Said in one breath the command is likelier than its reduced form, which sounds like other words.
    EXPECT_GT(model.at("scratch+that"), model.at("scratch_that"));
    // No word before it changes its odds; the start gives a take-back nothing, a command that points
    // at nothing keeps its odds there.
    for (const auto& [ngram, p] : model) {
        if (ngram.find('+') == std::string::npos || ngram.find(' ') == std::string::npos) continue;
        EXPECT_EQ(ngram.rfind("<s> scratch+that", 0), 0u) << ngram;
    }
    for (const char* ngram : {"<s> scratch+that", "<s> scratch+that(2)", "<s> scratch_that"})
        EXPECT_EQ(probability(model.at(ngram)), 0.0) << ngram;
    EXPECT_FALSE(model.contains("<s> open+quote"));
}

// A take-back said before anything else has nothing to take back: at the start of what is heard, a
// command whose second word points back at what came before gets neither its boost nor its word said
// in one breath, and the main model alone weighs it there ("scratch out the old name" is not heard as
// "scratch that"); after any other word it keeps both, whether or not the main model tells that word
// apart. A command that points at nothing keeps its boost at the start ("new line").
TEST(HintLanguageModel, ATakeBackIsNotLiftedWhereNothingWasSaidBeforeIt) {
    const double boost = HintLanguageModel::commandBoost;
    HintLanguageModel::CommandPair scratch{"scratch", "that", 0.03, {{"<s>", 0.25}, {"to", 0.029}}, 2e-5, 0.07,
                                           {"scratch_that"}};
    scratch.pointsBack = true;
    // The main model gives no context of its own for "<s>" here: the start is still told apart.
    HintLanguageModel::CommandPair del{"delete", "that", 0.017, {{"please", 0.02}}, 1e-5, 0.1, {"delete_that"}};
    del.pointsBack = true;
    const HintLanguageModel::CommandPair line{"new", "line", 1e-3, {{"<s>", 5e-4}}, 1e-3, 1, {}};
    const auto model = ngrams(HintLanguageModel::arpa({}, {}, kVocabulary, kLanguageWeight, {scratch, del, line}));
    const double cap = HintLanguageModel::commandOverLikeliest;
    struct Case {
        std::string ngram;
        double main;     // the main model's probability there
        double blended;  // what the blend must give
    };
    const Case cases[] = {
        {"<s> scratch that", 0.25, 0.25},
        {"<s> delete that", 0.017, 0.017},
        {"to scratch that", 0.029, cap * 0.07},
        {"please delete that", 0.02, cap * 0.1},
        {"scratch that", 0.03, cap * 0.07},
        {"<s> new line", 5e-4, boost * 5e-4},
        {"<s> scratch_that", 0.0, 0.0},
        {"<s> delete_that", 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(blended(c.main, model.at(c.ngram)), c.blended, c.blended * 1e-3 + 1e-12) << c.ngram;
    // Elsewhere the word said in one breath keeps its odds, and the start's history adds nothing
    // to the first word.
    const double together = HintLanguageModel::togetherBoost * 2e-5 * 0.03;
    EXPECT_NEAR(blended(0.0, model.at("scratch_that")), together, together * 1e-2);
    for (const char* pair : {"<s> scratch", "<s> delete", "<s> new"}) EXPECT_EQ(probability(model.at(pair)), 0.0) << pair;
    EXPECT_FALSE(model.contains("<s> new_line"));
}

TEST(HintLanguageModel, AnEmptyVocabularyLiftsNothing) {
    EXPECT_EQ(HintLanguageModel::liftedProbability(0), 0.0);
    const auto model = ngrams(HintLanguageModel::arpa({{"word", 0.0}}, {}, 0, kLanguageWeight));
    EXPECT_EQ(probability(model.at("word")), 0.0);
}

}  // namespace
