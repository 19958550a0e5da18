#include "platform/linux/audio/SphinxLanguageModelCheck.h"

#include "platform/RegularFileRead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vantrel::platform::linux_audio {
namespace {
namespace language_model_check {

// Far above any model the recognizer is given; a bound on what a damaged header can make it read.
constexpr std::uintmax_t kMaxModelBytes = 1u << 30;
constexpr std::string_view kTrieMark = "Trie Language Model";
// The reader keeps the counts of at most this many orders in a fixed array.
constexpr int kMaxOrder = 5;
// The trie packs word indices and pointers in 25 bits; larger counts are not readable.
constexpr std::uint64_t kMaxCount = (1u << 25) - 2;
// What the file holds after its counts, in the layout sphinxbase writes: for more than one order a
// quantisation field and 16-bit bins (a probability and a backoff table per middle order, a
// probability table for the longest), each entry a float; every unigram a probability, a backoff
// and a pointer; the packed n-gram arrays; the word list's length and the words.
constexpr std::uint64_t kQuantisationField = 4;
constexpr std::uint64_t kBinTable = (1u << 16) * 4;
constexpr std::uint64_t kUnigramBytes = 12;
constexpr std::uint64_t kMiddleWeightBits = 32;
constexpr std::uint64_t kLongestWeightBits = 16;
constexpr std::uint64_t kArraySlack = 8;  // the writer pads each array for its 64-bit reads
constexpr std::uint64_t kWordListLength = 4;

using Damage = std::optional<std::string>;

std::uint64_t requiredBits(std::uint64_t largest) {
    std::uint64_t bits = 0;
    for (; largest > 0; largest >>= 1) ++bits;
    return bits;
}

// One packed array: `entries` + 1 records of the word index's bits and `otherBits`, rounded up to
// bytes.
std::uint64_t packedArray(std::uint64_t entries, std::uint64_t vocabulary, std::uint64_t otherBits) {
    return ((entries + 1) * (requiredBits(vocabulary) + otherBits) + 7) / 8 + kArraySlack;
}

std::string cutShort(std::uint64_t declared, std::uint64_t held) {
    return "cut short: its header declares " + std::to_string(declared) + " bytes, the file holds " +
           std::to_string(held);
}

// Cut before the word list's length, which would give the whole: only a bound is known.
std::string cutShortOfAtLeast(std::uint64_t declared, std::uint64_t held) {
    return "cut short: its header declares at least " + std::to_string(declared) + " bytes, the file holds " +
           std::to_string(held);
}

// Reads at offsets of a file opened elsewhere.
class File {
public:
    explicit File(int fd) : fd_(fd) {}

    // Exactly `count` bytes at `at`, or nothing.
    std::optional<std::string> read(std::uint64_t at, std::uint64_t count) const {
        std::string bytes(count, '\0');
        std::uint64_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            done += static_cast<std::uint64_t>(n);
        }
        return bytes;
    }

private:
    int fd_;
};

std::uint32_t word32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

Damage checkTrie(const File& file, std::uint64_t size) {
    const std::uint64_t countsAt = kTrieMark.size() + 1;
    const auto orderByte = file.read(kTrieMark.size(), 1);
    if (!orderByte) return cutShortOfAtLeast(countsAt + 1, size);
    const int order = static_cast<unsigned char>((*orderByte)[0]);
    if (order < 1 || order > kMaxOrder) return "its header declares an order of " + std::to_string(order);
    const auto countBytes = file.read(countsAt, 4 * static_cast<std::uint64_t>(order));
    if (!countBytes) return cutShortOfAtLeast(countsAt + 4 * static_cast<std::uint64_t>(order), size);
    std::vector<std::uint64_t> counts;
    for (int i = 0; i < order; ++i) counts.push_back(word32(*countBytes, 4 * static_cast<std::size_t>(i)));
    if (counts[0] == 0 || std::any_of(counts.begin(), counts.end(), [](auto c) { return c > kMaxCount; }))
        return "its header declares impossible counts";

    std::uint64_t at = countsAt + 4 * static_cast<std::uint64_t>(order);
    if (order > 1) at += kQuantisationField + (2 * static_cast<std::uint64_t>(order - 2) + 1) * kBinTable;
    at += (counts[0] + 1) * kUnigramBytes;
    if (order > 1) {
        for (int i = 1; i < order - 1; ++i)
            at += packedArray(counts[i], counts[0], kMiddleWeightBits + requiredBits(counts[i + 1]));
        at += packedArray(counts[order - 1], counts[0], kLongestWeightBits);
    }
    const auto lengthBytes = file.read(at, kWordListLength);
    if (!lengthBytes) return cutShortOfAtLeast(at + kWordListLength, size);
    const auto length = static_cast<std::int32_t>(word32(*lengthBytes, 0));
    if (length < 0) return "its word list is damaged";
    const std::uint64_t end = at + kWordListLength + static_cast<std::uint64_t>(length);
    if (end > size) return cutShort(end, size);
    if (end < size)
        return "damaged: it holds " + std::to_string(size) + " bytes, its header declares " + std::to_string(end);
    // The reader takes one word per unigram from the list, each up to its terminating NUL.
    const auto words = file.read(at + kWordListLength, static_cast<std::uint64_t>(length));
    if (!words) return cutShort(end, size);
    const auto terminated = static_cast<std::uint64_t>(std::count(words->begin(), words->end(), '\0'));
    if (terminated != counts[0] || words->empty() || words->back() != '\0')
        return "its word list holds " + std::to_string(terminated) + " words, its header declares " +
               std::to_string(counts[0]);
    return std::nullopt;
}

}  // namespace language_model_check
}  // namespace

std::optional<std::string> findLanguageModelDamage(const std::filesystem::path& path) {
    using namespace language_model_check;
    const auto opened = openRegularFile(path, kMaxModelBytes);
    if (const auto* error = std::get_if<FileReadError>(&opened)) return error->reason;
    const auto size = static_cast<std::uint64_t>(std::get<OpenRegularFile>(opened).size());
    const File file(std::get<OpenRegularFile>(opened).fd());
    const auto mark = file.read(0, std::min<std::uint64_t>(kTrieMark.size(), size));
    if (!mark) return std::string(std::strerror(errno));
    // Not the binary trie: a text model, which the library reads line by line and stops at its end.
    if (*mark != kTrieMark) return std::nullopt;
    return checkTrie(file, size);
}

}  // namespace vantrel::platform::linux_audio
