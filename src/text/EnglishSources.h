#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vantrel::text {

// How a word form reads in a lexicon: the senses of its verb, its noun and its adjective, the verb
// found through the form's inflection.
struct LexicalSenses {
    enum class VerbForm { none, base, thirdPerson, past, presentParticiple };
    int verbSenses = 0;
    int nounSenses = 0;
    int adjectiveSenses = 0;
    VerbForm verbForm = VerbForm::none;
};

// What the clause reader knows of English beyond its closed word classes: a word-sequence model
// to read sentence ends from, and a lexicon to read verbs from. Either may be missing; then the
// reader cannot tell, and leaves the words as they were. Called from any thread.
class EnglishSources {
public:
    virtual ~EnglishSources() = default;
    // log10 P(word | history), the history oldest first, "<s>" and "</s>" the sentence start and
    // end; none for a word the model does not know, or no model.
    virtual std::optional<double> log10Probability(std::string_view word,
                                                   std::span<const std::string_view> history) const = 0;
    // All zero for a word the lexicon does not hold, or no lexicon.
    virtual LexicalSenses senses(std::string_view word) const = 0;
};

// Sources that know nothing.
const EnglishSources& noEnglishSources();

// log10 of how much likelier a sentence end is in the gap before `words[at]` than no end there:
// the hidden-event reading of a word-sequence model, which weighs "w1 w2 </s>" then "<s> w3 w4"
// against "w1 w2 w3 w4". None where the model cannot tell (no model, a word it does not know).
std::optional<double> sentenceEndOdds(const EnglishSources& sources, std::span<const std::string> words,
                                      std::size_t at);

}  // namespace vantrel::text
