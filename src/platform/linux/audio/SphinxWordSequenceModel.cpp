#include "platform/linux/audio/SphinxWordSequenceModel.h"

#include <sphinxbase/logmath.h>

#include <array>

namespace vantrel::platform::linux_audio {
namespace {

// The model is a trigram model: more history than two words is never read.
constexpr std::size_t kHistoryRead = 2;
// The units the library's scores are in: the base its own readers and the decoder use.
constexpr double kLogBase = 1.0001;

}  // namespace

std::variant<std::unique_ptr<SphinxWordSequenceModel>, std::string> SphinxWordSequenceModel::open(
    const std::filesystem::path& file) {
    auto mapped = mapRegularFile(file, kMaxFileBytes);
    if (auto* refused = std::get_if<FileReadError>(&mapped)) return std::move(refused->reason);
    auto trie = SphinxTrie::read(std::get<MappedFile>(mapped).bytes());
    if (auto* damaged = std::get_if<std::string>(&trie)) return std::move(*damaged);
    // Checking it read the words and the unigrams; a question reads a few pages of its own.
    std::get<MappedFile>(mapped).releasePages();
    logmath_t* lmath = logmath_init(kLogBase, 0, 0);
    if (!lmath) return std::string("its log tables could not be made");
    return std::unique_ptr<SphinxWordSequenceModel>(new SphinxWordSequenceModel(
        std::move(std::get<MappedFile>(mapped)), std::move(std::get<SphinxTrie>(trie)), lmath));
}

SphinxWordSequenceModel::SphinxWordSequenceModel(MappedFile file, SphinxTrie trie, logmath_s* lmath)
    : file_(std::move(file)), trie_(std::move(trie)), unknown_(trie_.wordId("<UNK>")), lmath_(lmath) {}

SphinxWordSequenceModel::~SphinxWordSequenceModel() { logmath_free(lmath_); }

std::optional<double> SphinxWordSequenceModel::log10Probability(std::string_view word,
                                                                std::span<const std::string_view> history) const {
    const auto known = [&](std::string_view w) -> std::optional<std::uint32_t> {
        const auto id = trie_.wordId(w);
        if (!id || id == unknown_) return std::nullopt;
        return id;
    };
    const auto target = known(word);
    if (!target) return std::nullopt;
    // The model takes its history nearest first, and stops at a word it does not know.
    std::array<std::uint32_t, kHistoryRead> ids{};
    std::size_t used = 0;
    for (auto h = history.rbegin(); h != history.rend() && used < kHistoryRead; ++h) {
        const auto id = known(*h);
        if (!id) break;
        ids[used++] = *id;
    }
    const auto score = trie_.score(*target, std::span(ids.data(), used));
    if (!score) return std::nullopt;
    return logmath_log_to_log10(lmath_, *score);
}

}  // namespace vantrel::platform::linux_audio
