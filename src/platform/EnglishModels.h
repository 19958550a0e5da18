#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel::platform {

// The recognizer's own word-sequence model, asked how likely a word is after the words before it.
// The text road reads sentence ends from it: the recognizer writes none, and its model was trained
// on text that had them.
class WordSequenceModel {
public:
    virtual ~WordSequenceModel() = default;
    // log10 P(word | history), the history oldest first; "<s>" and "</s>" are the sentence start and
    // end. None for a word the model does not know.
    virtual std::optional<double> log10Probability(std::string_view word,
                                                   std::span<const std::string_view> history) const = 0;
};

// How a word form reads in a lexicon of English: the senses its verb and its noun have, each found
// through the form's inflection ("visits" -> "visit", "went" -> "go").
struct WordSenses {
    enum class VerbForm { none, base, thirdPerson, past, presentParticiple };
    int verbSenses = 0;
    int nounSenses = 0;
    int adjectiveSenses = 0;
    VerbForm verbForm = VerbForm::none;  // the form as a verb, where it is one
};

class EnglishLexicon {
public:
    virtual ~EnglishLexicon() = default;
    // `form` lower-cased.
    virtual WordSenses senses(std::string_view form) const = 0;
};

// Where the English sources are found, not yet read: reading checks every file first, which takes
// a moment the caller chooses when to spend, and on which thread. Each read gives the source, or
// why it cannot be read, in words about the file ("/usr/share/wordnet/index.noun: it is a named
// pipe (FIFO), not a file"). Any thread; every call reads afresh.
class EnglishSourceFiles {
public:
    virtual ~EnglishSourceFiles() = default;
    virtual std::variant<std::shared_ptr<WordSequenceModel>, std::string> readWordSequenceModel() const = 0;
    virtual std::variant<std::shared_ptr<EnglishLexicon>, std::string> readLexicon() const = 0;
};

}  // namespace vantrel::platform
