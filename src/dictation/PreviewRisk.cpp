/*
 * Adds a fixed weight and a reason code for each warning sign of a transcript, then turns the
 * capped sum into a level. forcesPreview() needs both the level and the codes.
 */
#include "dictation/PreviewRisk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace vantrel {
namespace {

// Must equal the codes passed to add() letter for letter, or that reason silently stops forcing
// the preview.
constexpr std::array<std::string_view, 3> kForcingReasons{"very_low_confidence", "strong_repetition", "too_few_words"};

}  // namespace

PreviewRisk PreviewRisk::assess(const PreviewRiskInput& in) {
    PreviewRisk r;
    auto add = [&](const char* code, double weight) {
        r.reasons.emplace_back(code);
        r.score += weight;
    };
    // At most one confidence reason counts: exactly 0.25 is "low_confidence", and exactly 0.4 adds
    // nothing.
    if (in.confidence && *in.confidence < 0.25)
        add("very_low_confidence", 0.6);
    else if (in.confidence && *in.confidence < 0.4)
        add("low_confidence", 0.3);
    if (in.source == "streaming_fallback") add("streaming_fallback", 0.25);
    if (in.finalWaitTimedOut) add("final_wait_timeout", 0.25);
    // The fallback source matches this prefix too, so both weights can apply: 0.25 + 0.2 = 0.45, a
    // medium rating.
    if (in.streamingRiskSeen && in.source.starts_with("streaming")) add("unrecovered_streaming_risk", 0.2);
    if (in.strongRepetition) add("strong_repetition", 0.35);
    if (in.likelyIncomplete) add("likely_incomplete", 0.2);
    if (in.wordCount == 1 || in.wordCount == 2) add("too_few_words", 0.3);
    if (in.recordingDuration && *in.recordingDuration >= 45)
        add("very_long_recording", 0.15);
    else if (in.recordingDuration && *in.recordingDuration >= 20)
        add("long_recording", 0.08);
    // Weights are decimal: round away the binary sum's last-digit noise before the thresholds.
    r.score = std::min(std::round(r.score * 1e6) / 1e6, 1.0);
    r.level = r.score >= 0.6 ? PreviewRiskLevel::high : (r.score >= 0.25 ? PreviewRiskLevel::medium : PreviewRiskLevel::low);
    return r;
}

bool PreviewRisk::forcesPreview(bool previewBeforePaste) const {
    if (previewBeforePaste) return true;
    // A high level alone is not enough: fallback 0.25, timeout 0.25 and incomplete 0.2 make 0.7,
    // yet none of them is a forcing reason.
    if (level != PreviewRiskLevel::high) return false;
    return std::any_of(reasons.begin(), reasons.end(), [](const std::string& reason) {
        return std::find(kForcingReasons.begin(), kForcingReasons.end(), reason) != kForcingReasons.end();
    });
}

}  // namespace vantrel
