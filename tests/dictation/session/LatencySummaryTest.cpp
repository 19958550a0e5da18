/*
 * Checks how the marks of one dictation become the latency log line, the telemetry record, the
 * source label and the history record. A trace is built by hand from fixed times, and a small set
 * of figures (source, words, confidence, time-out flags) goes beside it into the formatter. No
 * clock is read, so each duration can be worked out from the marks in the test.
 */
#include "dictation/session/LatencySummary.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Mark = DictationLatencyTrace::Mark;

// The cast cuts the time to the clock's own tick, so differences of such times are compared with a
// tolerance where they are read as numbers.
platform::WallTime at(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(platform::Duration(seconds));
}

// The total ends at the paste, not at the history save: 102.41 - 100 = 2.41. The final wait runs
// from the end of the audio, 101.27 - 101.05 = 0.22, not from the key release, which would give
// 0.24. Marks at the same instant print 0.00s rather than n/a.
TEST(LatencySummaryTest, LineOfAFullDictation) {
    auto t = DictationLatencyTrace::startedAt(at(100));
    t.set(Mark::firstPartialReceived, at(100.61));
    t.set(Mark::hotkeyReleased, at(101.03));
    t.set(Mark::endAudioCalled, at(101.05));
    t.set(Mark::finalResultWaitCompleted, at(101.27));
    t.set(Mark::canonicalTranscriptSelected, at(101.27));
    t.set(Mark::cueMatchingCompleted, at(101.27));
    t.set(Mark::polishStarted, at(101.27));
    t.set(Mark::polishCompleted, at(102.22));
    t.set(Mark::pasteStarted, at(102.22));
    t.set(Mark::pasteCompleted, at(102.41));
    t.set(Mark::historySaved, at(102.45));
    LatencySummary::Figures f{"streaming_final", 14, 0.91, false, false};
    EXPECT_EQ(LatencySummary::line(t, f),
              "[INFO] [LATENCY] total=2.41s stopToPaste=1.38s finalWait=0.22s transcriptSelect=0.00s cueMatch=0.00s "
              "polish=0.95s paste=0.19s history=0.04s firstPartial=0.61s source=streaming_final words=14 "
              "confidence=0.91 finalWaitTimedOut=false polishTimedOut=false");
    const auto r = LatencySummary::record(t, f, std::nullopt, at(200));
    EXPECT_EQ(r.provider, "unknown");
    EXPECT_NEAR(*r.stopToPaste, 1.38, 1e-9);
    EXPECT_EQ(r.words, 14);
}

TEST(LatencySummaryTest, MissingMarksAndEarlyEndings) {
    auto t = DictationLatencyTrace::startedAt(at(10));
    LatencySummary::Figures f{"empty_stream_no_audio", 0, std::nullopt, true, false};
    const auto bare = LatencySummary::line(t, f);
    EXPECT_NE(bare.find("total=n/a stopToPaste=n/a"), std::string::npos);
    EXPECT_NE(bare.find("confidence=n/a finalWaitTimedOut=true"), std::string::npos);
    // With no paste mark the total ends at the final result instead: 11.5 - 10 = 1.50.
    t.set(Mark::finalResultWaitCompleted, at(11.5));
    EXPECT_NE(LatencySummary::line(t, f).find("total=1.50s"), std::string::npos);
    // Discarded preview: nothing pasted, the discard is the end.
    t.set(Mark::hotkeyReleased, at(11));
    // The paste lies two seconds before the release at 11, so the raw difference is -2 and prints
    // as 0.00s. The paste's own duration stays n/a because its start was never marked.
    t.set(Mark::pasteCompleted, at(9));  // clock set back: never negative
    const auto l = LatencySummary::line(t, f);
    EXPECT_NE(l.find("stopToPaste=0.00s"), std::string::npos);
    EXPECT_NE(l.find("paste=n/a"), std::string::npos);
}

TEST(LatencySummaryTest, LabelsAndHistoryValues) {
    EXPECT_EQ(LatencySummary::telemetrySourceLabel("file_transcription", PreviewRiskLevel::low, false), "file_transcription");
    EXPECT_EQ(LatencySummary::telemetrySourceLabel("streaming_final", PreviewRiskLevel::high, true),
              "streaming_final_risk_high_polish_timeout");
    EXPECT_EQ(LatencySummary::telemetrySourceLabel("streaming_final", PreviewRiskLevel::medium, false),
              "streaming_final_risk_medium");

    // The processed text is stored only when it differs from the corrected text, not from the
    // original: here "corrected" equals "corrected", so the field stays empty although "orig"
    // differs.
    auto same = LatencySummary::historyRecord("orig", "corrected", "corrected", 2.5, "streaming_final", std::nullopt, "rule_based");
    EXPECT_EQ(same, (session::HistoryRecord{"orig", std::nullopt, 2.5, "streaming_final", std::nullopt, "rule_based"}));
    auto changed = LatencySummary::historyRecord("orig", "corrected", "Corrected.", std::nullopt, "file_transcription",
                                                 "recordings/r.wav", "mlx_tamrin");
    EXPECT_EQ(changed.processedText, "Corrected.");
    EXPECT_EQ(changed.audioPath, "recordings/r.wav");
}

}  // namespace
}  // namespace vantrel
