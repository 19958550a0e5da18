#pragma once

#include "platform/SpeechRecognizer.h"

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

    // A piece of a recording (seconds into it) and the words a recognizer timed in it, from the
    // piece's own start.
    struct TimedPiece {
        double start = 0;
        double duration = 0;
        std::vector<platform::TranscriptionSegment> words;
    };
    // Pieces in time order, each overlapping the next, joined by where their words lie in the
    // recording rather than by what they read: two pieces may hear the words of their overlap
    // differently, and matching texts then repeats them. Neighbours meet at the widest pause
    // neither heard a word in, in the middle half of their overlap; each word is taken from the
    // piece on its side of that point, so a word said once is written once.
    static std::string joinByWordTimes(const std::vector<TimedPiece>& pieces);
};

}  // namespace vantrel
