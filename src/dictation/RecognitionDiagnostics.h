#pragma once

#include <optional>

namespace vantrel {

// What streaming recognition reports about how a dictation's segments went: the inputs of the
// transcript-risk measures.
struct RecognitionDiagnostics {
    bool sessionStartedBeforeWarmUp = false;
    int forcedSegmentBreakCount = 0;
    std::optional<int> firstSegmentWordCount;
    bool suspectsInitialSegmentLoss = false;
    int finalizedSegmentCount = 0;
    int shortSegmentCount = 0;      // finalized segments of at most 6 words
    int veryShortSegmentCount = 0;  // at most 3 words

    // Any sign that the streaming result may have lost or repeated speech.
    bool riskSeen() const {
        return finalizedSegmentCount > 1 || forcedSegmentBreakCount > 0 || sessionStartedBeforeWarmUp ||
               suspectsInitialSegmentLoss;
    }
};

}  // namespace vantrel
