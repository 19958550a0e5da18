#include "SessionFakes.h"
#include "dictation/session/FileFallback.h"
#include "platform/Platform.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using testing::FakeSpeech;

struct FileFallbackRun : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    bool dictationCurrent = true;
    std::vector<std::optional<double>> resumeDelays;
    std::vector<SelectedTranscript> chosen;

    FileFallback::Inputs inputs(const std::string& streaming, bool requiresRecovery, double budget = 10) {
        FileFallback::Inputs in;
        in.recording = "/recordings/take.wav";
        in.deadline = platform::Platform::clock().now() +
                      std::chrono::duration_cast<platform::MonotonicTime::duration>(platform::Duration(budget));
        in.streaming = streaming;
        in.streamingStats = TranscriptScoring::transcriptStats(streaming);
        in.requiresRecovery = requiresRecovery;
        return in;
    }
    // Stands in for the session's main-loop hop: each step runs at once while the dictation is
    // current and is dropped once it is not; the delays it was asked for are kept.
    void start(FileFallback::Inputs in) {
        FileFallback::start(
            speech, std::move(in),
            [this](std::function<void()> step, std::optional<double> delay) {
                resumeDelays.push_back(delay);
                if (dictationCurrent) step();
            },
            [this](SelectedTranscript c) { chosen.push_back(std::move(c)); });
    }
};

TEST_F(FileFallbackRun, ModelNotReadyWaitsWithinTheBudgetThenTriesOnceMore) {
    speech->fileResults.push_back({std::nullopt, "model not ready", true});
    speech->fileResults.push_back({std::nullopt, "model not ready", true});  // no third try
    start(inputs("", true));
    EXPECT_EQ(speech->fileTimeouts.size(), 2u);
    EXPECT_EQ(resumeDelays, (std::vector<std::optional<double>>{std::nullopt, 3.0, std::nullopt}));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].source, TranscriptSource::streamingFallback);
}

TEST_F(FileFallbackRun, AnAbandonedDictationStopsTheChainAtItsNextStep) {
    speech->fileResults.push_back({std::nullopt, "model not ready", true});
    dictationCurrent = false;
    start(inputs("hello there", true));
    EXPECT_EQ(speech->fileTimeouts.size(), 1u);
    EXPECT_TRUE(chosen.empty());
}

// An empty file text goes across the locales only when the streaming text needs recovering and
// the budget leaves room for it; whatever comes back is weighed against the streaming text.
TEST_F(FileFallbackRun, EmptyFileTextGoesAcrossLocalesOnlyWhenRecoveryIsRequired) {
    const std::string recovered = "the words came back from another english locale";
    struct Case {
        bool requiresRecovery;
        double budget;
        int localeCalls;
        SelectedTranscript expected;
    } cases[] = {
        {true, 10, 1, {recovered, TranscriptSource::fileTranscription}},
        {false, 10, 0, {"", TranscriptSource::streamingFallback}},
        {true, 0.3, 0, {"", TranscriptSource::streamingFallback}},  // no room left for another pass
    };
    for (const auto& c : cases) {
        speech = std::make_shared<FakeSpeech>();
        chosen.clear();
        speech->fileResults.push_back({std::string(""), "", false});
        speech->localeText = recovered;
        start(inputs("", c.requiresRecovery, c.budget));
        EXPECT_EQ(speech->localeCalls, c.localeCalls) << c.requiresRecovery << " " << c.budget;
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0], c.expected) << c.requiresRecovery << " " << c.budget;
    }
}

}  // namespace
}  // namespace vantrel
