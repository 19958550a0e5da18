#pragma once

#include "platform/EnglishModels.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace vantrel::platform::linux_audio {

// WordNet 3.0 as Debian installs it (wordnet-base): the sense counts of its verb and noun indexes,
// and the inflections its exception lists hold ("went go", "children child"); adjectives are counted by their own form. Regular inflections
// are taken off by WordNet's own detachment rules.
class WordNetLexicon final : public EnglishLexicon {
public:
    static constexpr const char* kStandardFolder = "/usr/share/wordnet";

    // None when an index cannot be read.
    static std::unique_ptr<WordNetLexicon> open(const std::filesystem::path& folder);

    WordSenses senses(std::string_view form) const override;

private:
    // Looked up by a view of the word: every word the text road reads is asked for, and most
    // are asked with a few endings taken off.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    using Counts = std::unordered_map<std::string, int, Hash, std::equal_to<>>;
    using Bases = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

    static int count(const Counts& counts, std::string_view lemma);

    Counts verbs_;
    Counts nouns_;
    Counts adjectives_;
    Bases verbBases_;
    Bases nounBases_;
};

}  // namespace vantrel::platform::linux_audio
