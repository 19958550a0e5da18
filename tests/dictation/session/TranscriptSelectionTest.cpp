/*
 * Checks the rules that settle which text a dictation ends with: how long to wait for a final
 * result, which heard text to keep, whether a pass over the recorded file is worth its time, and
 * which transcript wins. The functions are static and take plain values, so the tests call them
 * directly with hand-built statistics and diagnostics. Most rules are pinned by tables or by
 * changing one input at a time from a good baseline, which shows the input that tipped the result.
 */
#include "dictation/session/TranscriptSelection.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(TranscriptSelectionTest, FinalResultWaitFollowsWhatWasHeard) {
    platform::memory::MemoryPlatform platform;
    struct Case {
        const char* best;
        const char* partial;
        double seconds;
    };
    const Case cases[] = {
        {"", "", 5.0},
        {"Send it.", "", 0.8},  // a cue candidate
        {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen "
         "eighteen nineteen twenty",
         "", 2.0},
        {"I would like to order a large pizza for dinner tonight.", "", 0.8},
        {"Well, I like it", "", 1.2},
        {"", "Well, I like it", 1.2},  // no best text: the partial decides
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TranscriptSelection::finalResultWaitTimeout(c.best, c.partial), c.seconds) << c.best << "|" << c.partial;
}

TEST(TranscriptSelectionTest, BestObservedTextReplacesACutShortFinal) {
    platform::memory::MemoryPlatform platform;
    struct Case {
        const char* best;
        const char* current;
        bool prefer;
    };
    // Length alone does not decide. The first row and the "three thirty" row both set 8 words
    // against 6, a ratio of 1.33, yet only the first prefers the best text, because there the
    // final stops before the sentence does. An empty final is not treated as cut short here;
    // heardText deals with it by its own order.
    const Case cases[] = {
        {"I want to go to the store today", "I want to go to the", true},  // 8 / 6 = 1.33
        {"one two three four five", "one two", true},                      // 2.5
        {"", "anything", false},
        {"anything", "", false},
        {"Send the report to Anna.", "Send the report to Anna.", false},
        {"the quick brown fox jumps", "the quick brown fox jumped", false},
        {"I think we should go there later.", "I think we should go there,", false},  // 6 more chars, but a comma ends it and 7 < 6 + 2
        // The same stretch to its end in other words is not cut short; its twin stops early.
        {"the team mates on friday for a thirty", "the teammates on friday three thirty", false},
        {"the team mates on friday for a thirty", "the teammates on friday", true},
        // A short word past the final's end is a guess the end of the audio ruled out; a long one, or
        // two, is what a cut-short final lost.
        {"call the office scratch that I", "call the office scratch that", false},
        {"call the office scratch that today", "call the office scratch that", true},
        {"call the office scratch that to him", "call the office scratch that", true},
        // A family emoji is one character (seven code points), as the transcript scoring counts it.
        {"ok\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", "ok", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptSelection::shouldPreferBestObservedText(c.best, c.current), c.prefer) << c.best << "|" << c.current;
}

// The final result is what was heard unless it looks cut short; without one, the last partial,
// then the longest text seen.
TEST(TranscriptSelectionTest, HeardTextAtTheEndOfTheWait) {
    platform::memory::MemoryPlatform platform;
    using From = TranscriptSelection::HeardFrom;
    struct Case {
        const char* final;
        const char* last;
        const char* best;
        const char* heard;
        From from;
    };
    // In the second row the final has 6 words and the best text 8, which
    // shouldPreferBestObservedText accepts as cut short, so the best text is taken and the 7-word
    // last partial is passed over. In the third row the final is empty, and the last partial wins
    // although the best text is longer.
    const Case cases[] = {
        {"move the meeting to friday", "move the meeting to", "move the meeting to", "move the meeting to friday", From::finalResult},
        {"I want to go to the", "I want to go to the store", "I want to go to the store today", "I want to go to the store today",
         From::bestObserved},
        {"", "send it", "send it now", "send it", From::lastPartial},
        {"", "", "send it now", "send it now", From::bestObserved},
        {"", "", "", "", From::nothing},
    };
    for (const auto& c : cases) {
        const auto heard = TranscriptSelection::heardText(c.final, c.last, c.best);
        EXPECT_EQ(heard.text, c.heard) << c.final << "|" << c.last << "|" << c.best;
        // The source is checked apart from the text, because the last partial and the best text
        // can be the same words and the text alone would not show which was used.
        EXPECT_EQ(heard.from, c.from) << c.final << "|" << c.last << "|" << c.best;
    }
}

TEST(TranscriptSelectionTest, SlowPathWarningTakesTheFirstReasonThatApplies) {
    platform::memory::MemoryPlatform platform;
    TranscriptStats solid;
    solid.words = 12;
    solid.score = 30;
    RecognitionDiagnostics clean;
    RecognitionDiagnostics warm;
    warm.sessionStartedBeforeWarmUp = true;
    warm.finalizedSegmentCount = 3;
    // This call gives three reasons at once: empty text, a timeout and a start before warm-up. The
    // next two calls each take away the reason that won, so the one behind it must show.
    EXPECT_NE(TranscriptSelection::slowPathWarning("", solid, warm, true)->find("Streaming returned empty text"), std::string::npos);
    EXPECT_NE(TranscriptSelection::slowPathWarning("x", solid, warm, true)->find("Final streaming result timed out"), std::string::npos);
    EXPECT_NE(TranscriptSelection::slowPathWarning("x", solid, warm, false)->find("before recognizer warm-up"), std::string::npos);
    TranscriptStats repetitive = solid;
    // From here the diagnostics are clean and there is no timeout, which leaves the statistics as
    // the only possible reason.
    repetitive.repeatedFourGrams = 2;
    EXPECT_NE(TranscriptSelection::slowPathWarning("x", repetitive, clean, false)->find("repetition detected"), std::string::npos);
    TranscriptStats thin = solid;
    // The score stays at 30, so the low word count is enough by itself to bring the warning.
    thin.words = 3;
    EXPECT_NE(TranscriptSelection::slowPathWarning("x", thin, clean, false)->find("below fast-path threshold"), std::string::npos);
    // Twelve words, a score of 30 and clean diagnostics give no warning at all, which is an empty
    // optional and not an empty string.
    EXPECT_FALSE(TranscriptSelection::slowPathWarning("x", solid, clean, false));
}

// The file pass is started only when it can still win: with usable streaming text, never for a take
// whose decoding would outlast a few seconds after the key-up.
TEST(TranscriptSelectionTest, RecoveryIsBoundedByWhatItCanStillWin) {
    struct Case {
        int streamingWords;
        std::optional<double> duration;
        // An empty budget means the file pass is not started. Usable text begins at five words:
        // for the same 600 s take, four words still get the full 120 s and five get none. At the
        // rate noted below, a 30 s take would need about 9 s, so it is refused, while 16 s is
        // allowed. An unknown duration does not limit the budget.
        std::optional<double> budget;
    } cases[] = {
        {0, 600.0, 120.0},  // nothing in hand: the whole budget
        {4, 600.0, 120.0},  // too little to call usable
        {5, 600.0, std::nullopt},
        {12, 30.0, std::nullopt},
        {12, 16.0, 120.0},  // 16 s decodes in about 5 s
        {12, std::nullopt, 120.0},
    };
    for (const auto& c : cases) {
        TranscriptStats stats;
        stats.words = c.streamingWords;
        EXPECT_EQ(TranscriptSelection::recoveryBudget(120.0, stats, c.duration), c.budget)
            << c.streamingWords << " words, " << c.duration.value_or(-1) << " s";
    }
}

// The first call is the baseline that passes; every later one spoils a single input and must fail.
// A default RecoveryAssessment is not low risk, so the fast path has to be earned and is never
// assumed.
TEST(TranscriptSelectionTest, FastPathNeedsEverySignalClean) {
    TranscriptStats s;
    s.words = 12;
    s.score = 20;
    RecoveryAssessment lowRisk;
    lowRisk.isLowRisk = true;
    RecognitionDiagnostics d;
    EXPECT_TRUE(TranscriptSelection::fastPathApplies(s, lowRisk, d, false));
    EXPECT_FALSE(TranscriptSelection::fastPathApplies(s, lowRisk, d, true));
    EXPECT_FALSE(TranscriptSelection::fastPathApplies(s, RecoveryAssessment{}, d, false));
    RecognitionDiagnostics fragmented;
    // One very short segment among three is enough to refuse the fast path, although the words and
    // the score are still good.
    fragmented.finalizedSegmentCount = 3;
    fragmented.veryShortSegmentCount = 1;
    EXPECT_FALSE(TranscriptSelection::fastPathApplies(s, lowRisk, fragmented, false));
    TranscriptStats few = s;
    // Twelve words remain, so the score alone refuses it: 20 passes and 14 does not.
    few.score = 14;
    EXPECT_FALSE(TranscriptSelection::fastPathApplies(few, lowRisk, d, false));
}

TEST(TranscriptSelectionTest, DecisionRulesInOrder) {
    platform::memory::MemoryPlatform platform;
    // Both transcripts get these same statistics in the first three decisions, so a win there
    // comes from the diagnostics and not from a better score.
    TranscriptStats plain;
    plain.words = 8;
    plain.score = 20;
    TranscriptStats repetitive = plain;
    repetitive.repeatedLeadingPhraseWords = 4;
    RecognitionDiagnostics none;
    RecognitionDiagnostics loss;
    loss.suspectsInitialSegmentLoss = true;
    RecognitionDiagnostics fragmented;
    fragmented.finalizedSegmentCount = 4;
    fragmented.shortSegmentCount = 2;

    const std::string S = "streaming words here";
    const std::string C = "file words here";
    // With no file text the streaming words are kept even under suspected loss, but they are
    // marked as a fallback so the source shows that the doubt was not resolved.
    EXPECT_EQ(TranscriptSelection::decide(S, "", plain, plain, loss, false),
              (SelectedTranscript{S, TranscriptSource::streamingFallback}));
    EXPECT_EQ(TranscriptSelection::decide(S, C, plain, plain, loss, false),
              (SelectedTranscript{C, TranscriptSource::fileTranscription}));
    EXPECT_EQ(TranscriptSelection::decide(S, C, plain, plain, fragmented, false),
              (SelectedTranscript{C, TranscriptSource::fileTranscription}));
    // The diagnostics are empty here, so the four repeated leading words in the streaming text are
    // what hands the choice to the file.
    EXPECT_EQ(TranscriptSelection::decide(S, C, repetitive, plain, none, false),
              (SelectedTranscript{C, TranscriptSource::fileTranscription}));
    // Both repetitive: the comparison of scores decides, never the repetition rule.
    const auto both = TranscriptSelection::decide(S, C, repetitive, repetitive, none, false);
    // Either side may win the comparison; what is ruled out is a fallback or hybrid source.
    EXPECT_TRUE(both.source == TranscriptSource::streamingAssembled || both.source == TranscriptSource::fileTranscription);
}

TEST(TranscriptSelectionTest, ModelReadyWaitIsBounded) {
    EXPECT_FALSE(TranscriptSelection::modelReadyWait(0.9));
    EXPECT_FALSE(TranscriptSelection::modelReadyWait(1.0));
    // The results fit the given time less 0.5 s, capped at 3 s: 1.2 leaves 0.7, and 10 would leave
    // 9.5 but is held to 3. At 1.0 or less there is no wait.
    EXPECT_DOUBLE_EQ(*TranscriptSelection::modelReadyWait(1.2), 0.7);
    EXPECT_DOUBLE_EQ(*TranscriptSelection::modelReadyWait(10), 3.0);
    EXPECT_EQ(toString(TranscriptSource::streamingAssembled), "streaming_assembled");
    EXPECT_EQ(toString(TranscriptSource::hybridPrefixPreserved), "hybrid_prefix_preserved");
}

}  // namespace
}  // namespace vantrel
