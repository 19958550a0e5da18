#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Recognition runs over overlapping pieces of audio (streaming segments replay the second
// before a forced break, file chunks overlap by two seconds), so neighbouring texts repeat a few
// words at the seam. These pure functions remove that repetition; any thread may call them.
struct SegmentTextStitching {
    // The current segment's text without its leading words that repeat the end of the previous
    // one (at least 4 and at most 12 words, which may sit up to two words from either edge: the
    // recognizer's words for the fragments at the cut), or current unchanged.
    static std::string removeSegmentOverlap(std::string_view previous, std::string_view current);
    // Pieces in time order, stitched pairwise.
    static std::string mergeSegmentTexts(const std::vector<std::string>& pieces);
    // a and b already trimmed, b not empty.
    static std::string mergeOverlappingTexts(std::string_view a, std::string_view b);
};

}  // namespace vantrel
