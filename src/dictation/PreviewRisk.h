#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// What the flow knows of a chosen transcript when it rates pasting it unseen.
struct PreviewRiskInput {
    std::optional<double> confidence;  // the transcript confidence total; none raises no confidence reason
    std::string source;                // the transcript source identifier ("streaming_fallback"...)
    bool finalWaitTimedOut = false;
    bool streamingRiskSeen = false;
    bool strongRepetition = false;
    bool likelyIncomplete = false;
    int wordCount = 0;
    std::optional<double> recordingDuration;
};

enum class PreviewRiskLevel { low, medium, high };

struct PreviewRisk {
    PreviewRiskLevel level = PreviewRiskLevel::low;
    std::vector<std::string> reasons;
    double score = 0;

    static PreviewRisk assess(const PreviewRiskInput& input);
    // Whether the transcript goes to the preview popup instead of being pasted: always with the
    // preview setting on; otherwise only a high rating caused by very low confidence, strong
    // repetition or too few words forces it.
    bool forcesPreview(bool previewBeforePaste) const;
};

}  // namespace vantrel
