#pragma once

#include "history/HistoryEntry.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrel::bench {

// A generated archive: dictations of realistic lengths (a few words to a few paragraphs, some
// non-ASCII), every provider and model tag, timestamps spread over two years up to `now`.
struct HistoryCorpus {
    static constexpr const char* kRareWord = "xylophone";    // in kRareCount entries
    static constexpr int kRareCount = 20;
    static constexpr const char* kCommonWord = "the";        // in most entries

    // Writes `count` entries into the (already set up) archive at `file`, in one transaction.
    static void fill(const std::filesystem::path& file, int count, platform::WallTime now, std::uint64_t seed);
    // One entry like those of the corpus, for the save benchmark.
    static HistoryEntry sampleEntry(std::uint64_t seed, platform::WallTime at);
};

}  // namespace vantrel::bench
