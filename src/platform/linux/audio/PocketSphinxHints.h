#pragma once

#include "platform/linux/audio/FlitePronouncer.h"
#include "platform/linux/audio/HintLanguageModel.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;
struct ngram_model_s;

namespace vantrel::platform::linux_audio {

// The recognition hints of one decoder: the words they bring into its dictionary, and the small
// model of them blended into its language model set.
//
// The main model is never given a word. This PocketSphinx adds a word to a loaded model in a way
// that corrupts the model once ten have been added: a search that then weighs one of them as the
// word before reads outside the model's tables and crashes. A hint word the main model does not
// know joins it as a member of a class instead, which leaves the model's tables as they are and
// gives the word next to nothing; its weight comes from the hint model alone.
//
// The phrases said as commands ("scratch that", "new line") come with every set of hints: their
// words are the dictionary's own, and only each phrase's opening pair is lifted.
// Where a phrase's second word loses its opening sound after the first ("scratch 'at"), the two
// also come as one word of the dictionary with that sound lost, and as one with every sound the
// dictionary gives the second word ("scratch+that"), each written as the two words.
class PocketSphinxHints {
public:
    PocketSphinxHints(ps_decoder_s* decoder, cmd_ln_s* config, std::shared_ptr<FlitePronouncer> pronouncer,
                      const std::vector<std::string>& commandPhrases = {});
    ~PocketSphinxHints();
    PocketSphinxHints(const PocketSphinxHints&) = delete;
    PocketSphinxHints& operator=(const PocketSphinxHints&) = delete;

    // Replaces the hints of the previous call. Returns the written form of each hint word that has
    // capitals, by the word as the recognizer spells it.
    std::map<std::string, std::string> apply(const std::vector<std::string>& hints);
    bool hasCommands() const { return !commandPairs_.empty(); }
    // Joins the words of a dictionary word that says a command whole with its second word reduced
    // ("scratch_that"), and with the second word's own sounds ("scratch+that").
    static constexpr char togetherMark = '_';
    static constexpr char wholeMark = '+';
    static constexpr std::string_view joinMarks = "_+";
    // Whether a word of the dictionary is one that says a command whole: it is written as its words.
    bool isTogether(const std::string& word) const;

private:
    struct Parsed;
    Parsed parse(const std::vector<std::string>& hints);
    bool inDictionary(const std::string& word) const;
    // Makes a word the main model lacks known to it; true when it was lacking.
    bool makeKnown(const std::string& word);
    void readCommands(const std::vector<std::string>& commandPhrases);
    // Gives a command the dictionary words that say it whole, with its second word reduced and as
    // the dictionary says it.
    void addTogether(HintLanguageModel::CommandPair& command);
    void blend(const Parsed& parsed);
    void removeHintModel();

    ps_decoder_s* decoder_;
    cmd_ln_s* config_;
    std::shared_ptr<FlitePronouncer> pronouncer_;
    ngram_model_s* set_ = nullptr;   // the search's language model set
    ngram_model_s* main_ = nullptr;  // the installed model, inside the set
    std::string mainName_;
    std::size_t mainVocabularySize_ = 0;
    double languageWeight_ = 0;
    bool hintClass_ = false;
    bool hintModelInSet_ = false;
    // Words this decoder made known to the main model. The hint model keeps them in its
    // vocabulary, at nothing once they are no longer hinted, so that adding a later word never
    // has to grow it.
    std::set<std::string> madeKnown_;
    // The opening word pair of each command phrase whose words the dictionary knows, with what the
    // main model makes of it; the main model never changes, so it is read once.
    std::vector<HintLanguageModel::CommandPair> commandPairs_;
    // The words that say a command whole, with their phones; a word's other pronunciations follow
    // it ("scratch+that(2)").
    std::vector<std::pair<std::string, std::string>> together_;
    // Words the dictionary gained only to have the search rebuilt (see apply).
    int rebuildWords_ = 0;
};

}  // namespace vantrel::platform::linux_audio
