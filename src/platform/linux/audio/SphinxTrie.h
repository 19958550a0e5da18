#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::platform::linux_audio {

// The binary trie form of a PocketSphinx n-gram model ("Trie Language Model", as sphinx_lm_convert
// writes it), answered in place from the file's bytes: nothing of it is copied but an index of its
// words. The library's own reader copies the whole file into memory and trusts the counts in its
// header; here the header's counts must account for the file to the byte before anything is read,
// and every read of the trie stays inside the part it belongs to, so a damaged file gives wrong
// answers at worst, never a read outside it.
//
// Scores are the library's, bit for bit: the same quantised values, summed in the same order, in
// the units of its log tables (base 1.0001).
class SphinxTrie {
public:
    static constexpr int kMaxOrder = 5;

    // The trie over `bytes`, which must outlive it; why it cannot be read, otherwise.
    static std::variant<SphinxTrie, std::string> read(std::string_view bytes);

    int order() const { return order_; }
    // The word's id; none for a word the model does not hold.
    std::optional<std::uint32_t> wordId(std::string_view word) const;
    // The library's raw score of `word` after `history` (nearest first, at most order-1 used),
    // truncated to its integer log units as the library returns it; none where the stored values
    // give no finite score (a damaged file).
    std::optional<std::int32_t> score(std::uint32_t word, std::span<const std::uint32_t> history) const;

private:
    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };
    // One level of the trie: entries of a word id, quantised weights and (below the last level)
    // the range of their children, packed in bits.
    struct Level {
        const unsigned char* bytes = nullptr;
        std::size_t size = 0;
        std::uint32_t entries = 0;
        std::uint8_t wordBits = 0;
        std::uint32_t wordMask = 0;
        std::uint8_t weightBits = 0;  // 32 (probability and backoff) or 16 (probability alone)
        std::uint8_t nextBits = 0;
        std::uint32_t nextMask = 0;
        std::uint8_t totalBits = 0;
        const unsigned char* probabilities = nullptr;  // 65536 floats
        const unsigned char* backoffs = nullptr;       // 65536 floats, for middle levels
    };
    // Where an entry's weights start, in bits from its level's start; none when not found.
    using Found = std::optional<std::uint32_t>;

    SphinxTrie() = default;

    // `mask` of the bits at bit `at` of the level; none outside it.
    std::optional<std::uint32_t> bits(const Level& level, std::uint32_t at, std::uint32_t mask) const;
    Found find(const Level& level, std::uint32_t word, Range& range) const;
    float probability(const Level& level, std::uint32_t at) const;
    float backoff(const Level& level, std::uint32_t at) const;
    float unigramProbability(std::uint32_t word, Range& range) const;
    float unigramBackoff(std::uint32_t word, Range& range) const;
    float shortHistoryScore(std::uint32_t word, std::span<const std::uint32_t> history) const;
    float fullHistoryScore(std::uint32_t word, std::span<const std::uint32_t> history) const;

    int order_ = 0;
    std::array<std::uint32_t, kMaxOrder> counts_{};
    const unsigned char* unigrams_ = nullptr;  // counts_[0] + 1 entries of 12 bytes
    std::vector<Level> levels_;                // orders 2 .. order
    std::string_view words_;
    std::vector<std::uint32_t> wordStarts_;   // by id
    std::vector<std::uint32_t> wordTable_;    // open addressing, ids; kEmpty where free
};

}  // namespace vantrel::platform::linux_audio
