#pragma once

#include <optional>

namespace vantrel {

// How the segments of the last streaming session went, taken as one consistent snapshot after the
// stop: the dictation reads it to judge how far the streaming text can be trusted.
struct RecognitionDiagnostics {
    bool sessionStartedBeforeWarmUp = false;
    int forcedSegmentBreakCount = 0;
    std::optional<int> firstSegmentWordCount;
    bool suspectsInitialSegmentLoss = false;
    int finalizedSegmentCount = 0;
    int shortSegmentCount = 0;      // finalized segments of at most 6 words
    int veryShortSegmentCount = 0;  // finalized segments of at most 3 words

    // Any sign that the streaming result may have lost or repeated speech.
    bool riskSeen() const {
        return finalizedSegmentCount > 1 || forcedSegmentBreakCount > 0 || sessionStartedBeforeWarmUp ||
               suspectsInitialSegmentLoss;
    }

    bool operator==(const RecognitionDiagnostics&) const = default;
};

}  // namespace vantrel
