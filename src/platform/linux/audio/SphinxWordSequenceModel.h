#pragma once

#include "platform/EnglishModels.h"
#include "platform/RegularFileMap.h"
#include "platform/linux/audio/SphinxTrie.h"

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

struct logmath_s;

namespace vantrel::platform::linux_audio {

// The recognizer's n-gram model (the en-us model PocketSphinx decodes with), answered from the
// installed file mapped read-only: the page cache holds it once for every process that reads it,
// and this one keeps no copy of its own. A model of its own beside the decoder's, which gains the
// user's hint words. Answers from any thread at once: nothing in it changes after it is read.
class SphinxWordSequenceModel final : public WordSequenceModel {
public:
    // Far above the installed model (27 MB): a bound on what one file may map.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

    // The model in `file`; why it cannot be read, otherwise ("cut short: ...", "it is a named pipe
    // (FIFO), not a file").
    static std::variant<std::unique_ptr<SphinxWordSequenceModel>, std::string> open(const std::filesystem::path& file);
    ~SphinxWordSequenceModel() override;

    std::optional<double> log10Probability(std::string_view word,
                                           std::span<const std::string_view> history) const override;

private:
    SphinxWordSequenceModel(MappedFile file, SphinxTrie trie, logmath_s* lmath);

    MappedFile file_;
    SphinxTrie trie_;
    std::optional<std::uint32_t> unknown_;  // the model's "<UNK>", where it has one
    logmath_s* lmath_;
};

}  // namespace vantrel::platform::linux_audio
