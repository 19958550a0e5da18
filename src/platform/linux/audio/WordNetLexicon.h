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
    using Counts = std::unordered_map<std::string, int>;
    using Bases = std::unordered_map<std::string, std::string>;

    int verbSenses(const std::string& lemma) const;
    int nounSenses(const std::string& lemma) const;

    Counts verbs_;
    Counts nouns_;
    Counts adjectives_;
    Bases verbBases_;
    Bases nounBases_;
};

}  // namespace vantrel::platform::linux_audio
