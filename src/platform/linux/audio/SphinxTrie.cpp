#include "platform/linux/audio/SphinxTrie.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace vantrel::platform::linux_audio {
namespace {

static_assert(std::endian::native == std::endian::little, "the model's numbers are read as its writer stored them");

constexpr std::string_view kMark = "Trie Language Model";
// The quantised weights: 16 bits index a table of 65536 values, one table per kind and level.
constexpr std::size_t kTableBytes = (std::size_t{1} << 16) * sizeof(float);
constexpr std::uint8_t kMiddleWeightBits = 32;
constexpr std::uint8_t kLongestWeightBits = 16;
constexpr std::uint8_t kQuantBits = 16;
constexpr std::uint32_t kQuantMask = (1u << kQuantBits) - 1;
// The library packs ids and child pointers in at most 25 bits each (it reads 32 bits from any byte
// and shifts by up to 7).
constexpr std::uint8_t kMaxPackedBits = 25;
constexpr std::size_t kUnigramBytes = 12;  // probability, backoff (floats), first child
constexpr std::uint32_t kEmpty = 0xffffffffu;

std::uint8_t requiredBits(std::uint32_t max) {
    std::uint8_t bits = 0;
    while (max) {
        ++bits;
        max >>= 1;
    }
    return bits;
}

std::uint32_t loadWord(const unsigned char* at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

float loadFloat(const unsigned char* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A level's size as the library lays it out: a spare entry for the last child pointer, whole
// bytes, and eight bytes of slack for its 32-bit reads.
std::uint64_t levelBytes(std::uint32_t entries, std::uint8_t totalBits) {
    return ((std::uint64_t{1} + entries) * totalBits + 7) / 8 + sizeof(std::uint64_t);
}

std::size_t hashOf(std::string_view word) { return std::hash<std::string_view>{}(word); }

}  // namespace

std::variant<SphinxTrie, std::string> SphinxTrie::read(std::string_view file) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::uint64_t size = file.size();
    if (size < kMark.size() + 1 || file.substr(0, kMark.size()) != kMark)
        return std::string("it is not a language model in the recognizer's binary (trie) form");
    SphinxTrie trie;
    trie.order_ = bytes[kMark.size()];
    if (trie.order_ < 1 || trie.order_ > kMaxOrder)
        return "its header declares a model of order " + std::to_string(trie.order_) + ", outside 1 to " +
               std::to_string(kMaxOrder);
    std::uint64_t at = kMark.size() + 1;
    const auto cutShort = [&](std::uint64_t needed) {
        return "cut short: its header's counts need at least " + std::to_string(needed) + " bytes, the file holds " +
               std::to_string(size);
    };
    if (at + 4u * trie.order_ > size) return cutShort(at + 4u * trie.order_);
    for (int i = 0; i < trie.order_; ++i, at += 4) trie.counts_[static_cast<std::size_t>(i)] = loadWord(bytes + at);
    const std::uint32_t vocabulary = trie.counts_[0];
    if (vocabulary == 0) return std::string("its header declares no words");
    const std::uint8_t wordBits = requiredBits(vocabulary);
    for (int i = 0; i < trie.order_; ++i)
        if (trie.counts_[static_cast<std::size_t>(i)] >= (1u << kMaxPackedBits) - 1)
            return "its header declares " + std::to_string(trie.counts_[static_cast<std::size_t>(i)]) + " " +
                   std::to_string(i + 1) + "-grams, more than the format can hold";

    // Every part's place follows from the counts alone; the file must hold exactly what they add up to.
    std::uint64_t tablesAt = 0;
    if (trie.order_ > 1) {
        at += 4;  // the quantiser's kind, which the library does not read either
        tablesAt = at;
        at += (static_cast<std::uint64_t>(trie.order_ - 2) * 2 + 1) * kTableBytes;
    }
    const std::uint64_t unigramsAt = at;
    at += (std::uint64_t{vocabulary} + 1) * kUnigramBytes;
    struct Planned {
        std::uint64_t at;
        std::uint64_t probabilitiesAt;
        std::uint64_t backoffsAt;  // 0 for the last level, which has none
        Level level;
    };
    std::vector<Planned> planned;
    for (int n = 2; n <= trie.order_; ++n) {
        Level level;
        level.entries = trie.counts_[static_cast<std::size_t>(n - 1)];
        level.wordBits = wordBits;
        level.wordMask = (1u << wordBits) - 1u;
        const bool longest = n == trie.order_;
        level.weightBits = longest ? kLongestWeightBits : kMiddleWeightBits;
        level.nextBits = longest ? 0 : requiredBits(trie.counts_[static_cast<std::size_t>(n)]);
        level.nextMask = level.nextBits ? (1u << level.nextBits) - 1u : 0;
        level.totalBits = static_cast<std::uint8_t>(level.wordBits + level.weightBits + level.nextBits);
        const std::uint64_t table = static_cast<std::uint64_t>(n - 2) * 2;
        level.size = static_cast<std::size_t>(levelBytes(level.entries, level.totalBits));
        planned.push_back({at, tablesAt + table * kTableBytes, longest ? 0 : tablesAt + (table + 1) * kTableBytes, level});
        at += level.size;
    }
    if (at + 4 > size) return cutShort(at + 4);
    const std::uint32_t wordBytes = loadWord(bytes + at);
    at += 4;
    if (wordBytes > 0x7fffffffu) return std::string("its list of words declares a negative length");
    if (at + wordBytes != size) {
        if (at + wordBytes > size) return cutShort(at + wordBytes);
        return "damaged: it holds " + std::to_string(size) + " bytes, its header's counts account for " +
               std::to_string(at + wordBytes);
    }
    trie.words_ = file.substr(static_cast<std::size_t>(at), wordBytes);
    trie.unigrams_ = bytes + unigramsAt;
    for (Planned& p : planned) {
        p.level.bytes = bytes + p.at;
        p.level.probabilities = bytes + p.probabilitiesAt;
        p.level.backoffs = p.backoffsAt ? bytes + p.backoffsAt : nullptr;
        trie.levels_.push_back(p.level);
    }

    // The words, each ended by a NUL, one per unigram.
    if (trie.words_.empty() || trie.words_.back() != '\0')
        return std::string("damaged: its list of words does not end where its header says");
    trie.wordStarts_.reserve(vocabulary);
    for (std::size_t start = 0; start < trie.words_.size();) {
        if (trie.wordStarts_.size() == vocabulary)
            return "damaged: it lists more words than the " + std::to_string(vocabulary) + " its header declares";
        trie.wordStarts_.push_back(static_cast<std::uint32_t>(start));
        start = trie.words_.find('\0', start) + 1;
    }
    if (trie.wordStarts_.size() != vocabulary)
        return "damaged: it lists " + std::to_string(trie.wordStarts_.size()) + " words, its header declares " +
               std::to_string(vocabulary);

    // Each word's children follow the previous word's, within the next level.
    if (trie.order_ > 1) {
        std::uint32_t previous = 0;
        for (std::uint32_t w = 0; w <= vocabulary; ++w) {
            const std::uint32_t next = loadWord(trie.unigrams_ + std::size_t{w} * kUnigramBytes + 8);
            if (next < previous || next > trie.counts_[1])
                return "damaged: the bigrams of word " + std::to_string(w) + " lie outside the file's bigrams";
            previous = next;
        }
    }

    // An index of the words by name; the first of two equal words is the one found, as in the library.
    std::size_t capacity = 1;
    while (capacity < std::size_t{vocabulary} * 2) capacity <<= 1;
    trie.wordTable_.assign(capacity, kEmpty);
    for (std::uint32_t id = 0; id < vocabulary; ++id) {
        const std::string_view word(trie.words_.data() + trie.wordStarts_[id]);
        for (std::size_t slot = hashOf(word) & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            const std::uint32_t held = trie.wordTable_[slot];
            if (held == kEmpty) {
                trie.wordTable_[slot] = id;
                break;
            }
            if (std::string_view(trie.words_.data() + trie.wordStarts_[held]) == word) break;
        }
    }
    return trie;
}

std::optional<std::uint32_t> SphinxTrie::wordId(std::string_view word) const {
    // The library looks words up as C strings.
    word = word.substr(0, word.find('\0'));
    const std::size_t mask = wordTable_.size() - 1;
    for (std::size_t slot = hashOf(word) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = wordTable_[slot];
        if (held == kEmpty) return std::nullopt;
        if (std::string_view(words_.data() + wordStarts_[held]) == word) return held;
    }
}

std::optional<std::uint32_t> SphinxTrie::bits(const Level& level, std::uint32_t at, std::uint32_t mask) const {
    const std::size_t byte = at >> 3;
    if (byte + 4 > level.size) return std::nullopt;
    return (loadWord(level.bytes + byte) >> (at & 7)) & mask;
}

// The library's interpolation search among a node's children, which are sorted by word id, in its
// own 32-bit arithmetic (overflow included) so that it visits the same entries; bounded by the
// level's size and by a step count no search of a sound level needs.
SphinxTrie::Found SphinxTrie::find(const Level& level, std::uint32_t word, Range& range) const {
    std::uint32_t beforeAt = range.begin - 1;
    std::uint32_t beforeWord = 0;
    std::uint32_t afterAt = range.end;
    std::uint32_t afterWord = counts_[0];
    for (std::uint64_t steps = 0; afterAt - beforeAt > 1; ++steps) {
        if (steps > std::uint64_t{level.entries} + 2) return std::nullopt;
        const std::uint32_t span = afterWord - beforeWord + 1;
        if (span == 0) return std::nullopt;
        const std::uint32_t offset = word - beforeWord;
        const std::uint32_t width = afterAt - beforeAt - 1;
        const std::uint32_t pivot = beforeAt + 1 + (offset * width) / span;
        const auto mid = bits(level, pivot * level.totalBits, level.wordMask);
        if (!mid) return std::nullopt;
        if (*mid < word) {
            beforeAt = pivot;
            beforeWord = *mid;
        } else if (*mid > word) {
            afterAt = pivot;
            afterWord = *mid;
        } else {
            const std::uint32_t weights = pivot * level.totalBits + level.wordBits;
            if (level.nextBits) {
                const std::uint32_t next = weights + level.weightBits;
                const auto begin = bits(level, next, level.nextMask);
                const auto end = bits(level, next + level.totalBits, level.nextMask);
                if (!begin || !end) return std::nullopt;
                range = {*begin, *end};
            }
            return weights;
        }
    }
    return std::nullopt;
}

float SphinxTrie::probability(const Level& level, std::uint32_t at) const {
    // Middle levels hold the backoff's index first, then the probability's.
    const std::uint32_t from = level.backoffs ? at + kQuantBits : at;
    const auto index = bits(level, from, kQuantMask);
    return index ? loadFloat(level.probabilities + std::size_t{*index} * sizeof(float)) : NAN;
}

float SphinxTrie::backoff(const Level& level, std::uint32_t at) const {
    const auto index = bits(level, at, kQuantMask);
    return index ? loadFloat(level.backoffs + std::size_t{*index} * sizeof(float)) : NAN;
}

float SphinxTrie::unigramProbability(std::uint32_t word, Range& range) const {
    const unsigned char* entry = unigrams_ + std::size_t{word} * kUnigramBytes;
    range = {loadWord(entry + 8), loadWord(entry + kUnigramBytes + 8)};
    return loadFloat(entry);
}

float SphinxTrie::unigramBackoff(std::uint32_t word, Range& range) const {
    const unsigned char* entry = unigrams_ + std::size_t{word} * kUnigramBytes;
    range = {loadWord(entry + 8), loadWord(entry + kUnigramBytes + 8)};
    return loadFloat(entry + 4);
}

// A history shorter than the model's longest: the longest n-gram found, then the backoffs of the
// history beyond it.
float SphinxTrie::shortHistoryScore(std::uint32_t word, std::span<const std::uint32_t> history) const {
    Range range;
    float probability = unigramProbability(word, range);
    if (history.empty()) return probability;
    std::size_t used = 1;
    bool childless = range.begin == range.end;
    for (std::size_t k = 0; k < history.size() && !childless; ++k) {
        const Level& level = levels_[k];
        const Found found = find(level, history[k], range);
        childless = !found || range.begin == range.end;
        if (!found) break;
        probability = this->probability(level, *found);
        used = k + 2;
    }
    if (history.size() < used) return probability;
    float backoffs = 0.0f;
    Range node;
    std::size_t start = used;
    const float first = unigramBackoff(history[0], node);
    if (start <= 1) {
        backoffs += first;
        start = 2;
    }
    // As the library does, the search below starts from the first history word's children.
    for (std::size_t h = start - 1, k = start - 2; h < history.size(); ++h, ++k) {
        const Found found = find(levels_[k], history[h], node);
        if (!found) break;
        backoffs += backoff(levels_[k], *found);
    }
    return probability + backoffs;
}

// A full history: the longest n-gram found, plus the backoffs of the contexts it fell short of.
float SphinxTrie::fullHistoryScore(std::uint32_t word, std::span<const std::uint32_t> history) const {
    std::array<float, kMaxOrder> contextBackoffs{};
    Range node;
    contextBackoffs[0] = unigramBackoff(history[0], node);
    for (std::size_t i = 1; i < history.size(); ++i) {
        const Found found = find(levels_[i - 1], history[i], node);
        if (!found) break;
        contextBackoffs[i] = backoff(levels_[i - 1], *found);
    }
    Range range;
    float probability = unigramProbability(word, range);
    for (std::size_t i = 0; i + 1 < history.size(); ++i) {
        const Found found = find(levels_[i], history[i], range);
        if (!found) {
            for (std::size_t j = i; j < history.size(); ++j) probability += contextBackoffs[j];
            return probability;
        }
        probability = this->probability(levels_[i], *found);
    }
    const Level& longest = levels_.back();
    const Found found = find(longest, history.back(), range);
    if (!found) return probability + contextBackoffs[history.size() - 1];
    return this->probability(longest, *found);
}

std::optional<std::int32_t> SphinxTrie::score(std::uint32_t word, std::span<const std::uint32_t> history) const {
    if (word >= counts_[0]) return std::nullopt;
    const std::size_t longest = static_cast<std::size_t>(order_ - 1);
    if (history.size() > longest) history = history.first(longest);
    for (const std::uint32_t h : history)
        if (h >= counts_[0]) return std::nullopt;
    const float value = history.empty() || history.size() < longest ? shortHistoryScore(word, history)
                                                                      : fullHistoryScore(word, history);
    // The library's conversion to its integer units, which a damaged file's values could overflow.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace vantrel::platform::linux_audio
