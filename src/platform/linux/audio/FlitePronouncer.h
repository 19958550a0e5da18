#pragma once

#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// Pronunciations for words the recognizer's dictionary lacks, from flite's CMU lexicon and its
// letter-to-sound rules, written in the recognizer's phone set ("V AE N T R AH L").
// flite's lexicon is process-wide and not safe for concurrent lookups: every instance serialises
// on one lock. Loading the lexicon is the costly part, so the recognizer builds its pronouncer when
// it is built, never on the thread of the first request with hints.
class FlitePronouncer {
public:
    FlitePronouncer();

    // Nothing for a word without letters.
    std::optional<std::string> phones(const std::string& word);

private:
    std::optional<std::string> lookup(const std::string& lowercaseWord, const char* partOfSpeech);
    std::optional<std::string> spell(const std::string& word);
};

}  // namespace vantrel::platform::linux_audio
