#pragma once

#include <optional>

namespace vantrel {

// A consistent snapshot of how the last streaming session went, read by the dictation session
// after the stop to judge how far the streaming text can be trusted.
struct StreamingDiagnostics {
    bool sessionStartedBeforeWarmUp = false;
    int forcedSegmentBreakCount = 0;
    std::optional<int> firstSegmentWordCount;
    bool suspectsInitialSegmentLoss = false;
    int finalizedSegmentCount = 0;
    int shortSegmentCount = 0;      // finalized segments of at most 6 words
    int veryShortSegmentCount = 0;  // finalized segments of at most 3 words

    bool operator==(const StreamingDiagnostics&) const = default;
};

}  // namespace vantrel
