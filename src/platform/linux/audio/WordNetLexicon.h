#pragma once

#include "platform/EnglishModels.h"
#include "platform/linux/audio/SortedLineFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vantrel::platform::linux_audio {

// WordNet 3.0 as Debian installs it (wordnet-base): the sense counts of its verb and noun indexes,
// and the inflections its exception lists hold ("went go", "children child"); adjectives are
// counted by their own form. Regular inflections are taken off by WordNet's own detachment rules.
// The files are sorted, as WordNet's own tools expect: they are mapped and searched in place, not
// copied into tables, and each is checked whole when it is opened.
class WordNetLexicon final : public EnglishLexicon {
public:
    static constexpr const char* kStandardFolder = "/usr/share/wordnet";

    // The lexicon in `folder`; why it cannot be read, otherwise: the file and what is wrong with it.
    // The verb and noun indexes must be there; a missing adjective index or exception list only
    // leaves out what it holds.
    static std::variant<std::unique_ptr<WordNetLexicon>, std::string> open(const std::filesystem::path& folder);

    WordSenses senses(std::string_view form) const override;

private:
    WordNetLexicon() = default;

    static int count(const std::optional<SortedLineFile>& index, std::string_view lemma);
    static std::optional<std::string_view> base(const std::optional<SortedLineFile>& exceptions,
                                                std::string_view form);

    std::optional<SortedLineFile> verbs_;
    std::optional<SortedLineFile> nouns_;
    std::optional<SortedLineFile> adjectives_;
    std::optional<SortedLineFile> verbBases_;
    std::optional<SortedLineFile> nounBases_;
};

}  // namespace vantrel::platform::linux_audio
