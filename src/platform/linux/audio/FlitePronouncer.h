#pragma once

#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// Pronunciations for words the recognizer's dictionary lacks, from flite's CMU lexicon and its
// letter-to-sound rules, written in the recognizer's phone set ("V AE N T R AH L").
class FlitePronouncer {
public:
    // The process's instance; flite's lexicon is shared and not safe for concurrent lookups.
    static FlitePronouncer& shared();

    // Nothing for a word without letters.
    std::optional<std::string> phones(const std::string& word);

private:
    FlitePronouncer();
    std::optional<std::string> lookup(const std::string& lowercaseWord, const char* partOfSpeech);
    std::optional<std::string> spell(const std::string& word);
};

}  // namespace vantrel::platform::linux_audio
