/*
 * Cuts a recording's length into time ranges to transcribe separately. It is plain arithmetic on
 * seconds, and both planners return at least one piece, in order of start time, with neighbours
 * overlapping.
 */
#include "speech/AudioTranscriptionSegment.h"

#include <algorithm>

namespace vantrel {
namespace {
constexpr double kSinglePassLimit = 8.0;
constexpr double kMinimumPiece = 0.1;
constexpr double kPrefixLength = 6.0;
constexpr double kChunkOverlap = 2.0;
constexpr double kChunkLength = 12.0;
constexpr double kChunkStride = 10.0;
constexpr double kLongestJoinOverlap = 10.0;
}  // namespace

std::vector<AudioTranscriptionSegment> makeTranscriptionPlan(double duration) {
    if (duration <= kSinglePassLimit)
        return {{0, duration <= kMinimumPiece ? kMinimumPiece : duration, "full"}};

    const double prefix = std::min(duration, kPrefixLength);
    std::vector<AudioTranscriptionSegment> plan{{0, prefix, "prefix"}};
    double start = prefix - kChunkOverlap;
    if (start < 0) {
        start = 0;
    } else if (duration <= start) {
        return plan;
    }
    const double limit = prefix + 0.25;
    int counter = 1;
    // 20 s gives a prefix at 0–6, chunk_1 at 4–16 and chunk_2 at 14–20, which reaches the end and
    // stops the loop.
    do {
        const double length = std::min(duration - start, kChunkLength);
        if (start <= 0.01 && limit >= length) break;
        plan.push_back({start, length, "chunk_" + std::to_string(counter)});
        if (duration <= start + length) break;
        ++counter;
        start += kChunkStride;
    } while (start < duration);
    return plan;
}

std::vector<AudioTranscriptionSegment> makeWholeUtterancePlan(double duration, double longest) {
    // The negated test also sends a NaN limit to the single piece.
    if (duration <= longest || !(longest > kMinimumPiece)) return {{0, std::max(duration, kMinimumPiece), "full"}};
    // A limit of 60 s overlaps by 10 and strides by 50, so 130 s becomes 0–60, 50–110 and 100–130.
    // The stride is at least three quarters of the limit, so the loop advances.
    const double stride = longest - std::min(kLongestJoinOverlap, longest / 4);
    std::vector<AudioTranscriptionSegment> plan;
    for (double start = 0;; start += stride) {
        const double length = std::min(longest, duration - start);
        plan.push_back({start, length, "chunk_" + std::to_string(plan.size() + 1)});
        if (start + length >= duration) break;
    }
    return plan;
}

}  // namespace vantrel
