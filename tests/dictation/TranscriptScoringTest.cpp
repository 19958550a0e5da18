/*
 * Checks the measures that judge a transcript and choose between the streaming text and the text
 * made from the file. Most tests pass literal text to stateless functions and compare exact
 * numbers. Statistics come first in the flow: transcriptStats feeds both assessRecovery and
 * shouldPreferStreaming, so a changed score or incomplete flag can move results in those tests
 * too. Tests that read log lines create a MemoryPlatform first, since its log is where they look.
 */
#include "dictation/TranscriptScoring.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {
// The running number makes each word different, so the text contains no repetition that could
// affect a measure. For example, words(3) gives "word0 word1 word2", and zero gives an empty
// string.
std::string words(int n, const std::string& word = "word") {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + word + std::to_string(i);
    return out;
}
}  // namespace

TEST(TranscriptStats, ScoreOfACompleteSentence) {
    const auto s = TranscriptScoring::transcriptStats("Please send the report by Friday.");
    EXPECT_EQ(s.chars, 33);
    EXPECT_EQ(s.words, 6);
    EXPECT_EQ(s.sentences, 1);
    EXPECT_FALSE(s.incomplete);
    // The parts are written out so that a failure can be traced. The first two agree with one
    // point per eight full characters (33 gives 4) and three per word (6 gives 18); the 4 and the
    // 10 also appear in the rows below that end in "." or "?", and not in the one ending in "and".
    EXPECT_EQ(s.score, 4 + 18 + 4 + 10);
}

TEST(TranscriptStats, AdjustmentsTable) {
    struct Case {
        const char* text;
        int score;
    } cases[] = {
        {"", -24},
        // 45 chars, 10 words, ends with a letter past 40 chars: -8; " and" ending: incomplete -24.
        {"we should meet on monday and talk it over and", 5 + 30 - 24 - 8},
        // Digit +3; last word "5." has 2 chars in a text over 24: -6.
        {"The meeting moves to room 5.", 3 + 18 + 4 + 10 + 3 - 6},
        // Question by its opening: +4, and "?" counts as a sentence.
        {"what time is it?", 2 + 12 + 4 + 10 + 4},
    };
    // The sums come to -24, 3, 32 and 32. Empty text gets the same -24 as the unfinished sentence,
    // because it counts as incomplete too.
    for (const auto& c : cases) EXPECT_EQ(TranscriptScoring::transcriptStats(c.text).score, c.score) << c.text;
}

TEST(TranscriptStats, NormalisesBeforeCounting) {
    const auto s = TranscriptScoring::transcriptStats("  hello\nthere   friend \n");
    // The double space left inside the text must not count as an extra, empty word.
    EXPECT_EQ(s.words, 3);
    EXPECT_EQ(s.chars, 19);  // "hello there  friend": the run of three spaces keeps two
}

TEST(TranscriptMeasures, IncompleteAndRepetitionMeasures) {
    // Blank text counts as incomplete although it is short, whereas the next line shows that a
    // short text ending in "and" does not: at 23 characters it is let off, at 27 it is not.
    EXPECT_TRUE(TranscriptScoring::looksIncomplete("   "));
    EXPECT_FALSE(TranscriptScoring::looksIncomplete("I went to the store and"));  // 23 characters
    EXPECT_TRUE(TranscriptScoring::looksIncomplete("I went to the big store and"));
    EXPECT_FALSE(TranscriptScoring::looksIncomplete("I went to the big store, and."));
    // The closing word is compared without regard to letter case.
    EXPECT_TRUE(TranscriptScoring::looksIncomplete("I told you about the plan BECAUSE"));
    // A spoken command closes the transcript; the same last word after a sentence that runs on does not.
    EXPECT_FALSE(TranscriptScoring::looksIncomplete("call the office scratch that"));
    EXPECT_FALSE(TranscriptScoring::looksIncomplete("send the draft to Maria delete that"));
    EXPECT_TRUE(TranscriptScoring::looksIncomplete("call the office and tell them that"));
    EXPECT_TRUE(TranscriptScoring::looksIncomplete("call the office, it's the mismatch that"));

    // Eight words are too few for this measure even when the second half repeats the first; the
    // ninth word in the next case makes it count.
    EXPECT_EQ(TranscriptScoring::repeatedLeadingPhraseLength("a b c d a b c d"), 0);
    EXPECT_EQ(TranscriptScoring::repeatedLeadingPhraseLength("a b c d a b c d e"), 4);
    // The phrase need not return at once: "e" stands between the two occurrences.
    EXPECT_EQ(TranscriptScoring::repeatedLeadingPhraseLength("a b c d e a b c d"), 4);
    // The longest repeated opening is reported. Four words repeat here as well, but the answer is
    // five.
    EXPECT_EQ(TranscriptScoring::repeatedLeadingPhraseLength("one two three four five one two three four five x"), 5);

    EXPECT_EQ(TranscriptScoring::repeatedNGramCount("a b c d a b c d", 4), 1);
    // Overlapping occurrences are not a repetition.
    EXPECT_EQ(TranscriptScoring::repeatedNGramCount("a a a a a a a a", 4), 1);
    // A second group of four would have to start at the fifth word and so needs eight words in
    // all; seven leave no room for it.
    EXPECT_EQ(TranscriptScoring::repeatedNGramCount("a a a a a a a", 4), 0);
    // Letter case and punctuation are set aside before comparing, so this equals eight times "go".
    EXPECT_EQ(TranscriptScoring::repeatedNGramCount("Go, go! Go go? go GO go go", 4), 1);
}

TEST(TranscriptConfidence, FewerThanThreeWordsIsZeroWithoutLog) {
    MemoryPlatform p;
    const auto c = TranscriptScoring::transcriptConfidence("hello there");
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.fragment, 1.0);
    EXPECT_FALSE(p.log->contains("Transcript confidence"));
    EXPECT_EQ(TranscriptScoring::transcriptConfidence("").total, 0);
}

TEST(TranscriptConfidence, ComponentsAndLogLine) {
    MemoryPlatform p;
    const auto c = TranscriptScoring::transcriptConfidence("I think we should move the meeting to Friday.");
    // The components are steps, not the raw shares, which is why exact comparison works: 6 of 9
    // longer words would be 0.67, yet the value is 0.6.
    EXPECT_EQ(c.fragment, 0.6);    // I, we, to: 3 of 9 words are short
    EXPECT_TRUE(c.hasSentencePunctuation);
    EXPECT_EQ(c.dictionary, 0.6);  // 5 of the 8 words longer than one letter are common
    EXPECT_EQ(c.vowel, 0.8);       // 14 vowels in 37 characters
    // The weights add up to 1, so the total stays between 0 and 1. Here 0.15 + 0.2 + 0.15 + 0.15 +
    // 0.12 gives 0.77, the figure in the log line; the sum is rounded in floating point, hence the
    // tolerance.
    EXPECT_NEAR(c.total, 0.25 * 0.6 + 0.2 + 0.15 + 0.25 * 0.6 + 0.15 * 0.8, 1e-9);
    EXPECT_TRUE(p.log->contains("[INFO] Transcript confidence: total=0.77 frag=0.60 punct=1.00 rep=1.00 dict=0.60 vowel=0.80"));
    EXPECT_EQ(p.log->lines().back().category, "transcription");
}

TEST(RecoveryAssessment, ReasonsRiskAndBudget) {
    MemoryPlatform p;
    RecognitionDiagnostics none;
    const auto empty = TranscriptScoring::assessRecovery(TranscriptScoring::transcriptStats(""), none, false, std::nullopt);
    EXPECT_EQ(empty.reasons, (std::vector<std::string>{"empty_streaming", "likely_incomplete"}));
    EXPECT_DOUBLE_EQ(empty.risk, 0.75);
    EXPECT_TRUE(empty.requiresRecovery);
    EXPECT_EQ(empty.budget, 12);

    // A complete sentence that adds no reason of its own, so the reasons below come from the
    // diagnostics, the timeout flag and the duration.
    const auto solid = TranscriptScoring::transcriptStats("Please send the quarterly report to the finance team by Friday.");
    const auto longRecording = TranscriptScoring::assessRecovery(solid, none, false, 25.0);
    EXPECT_EQ(longRecording.reasons, (std::vector<std::string>{"long_recording"}));
    EXPECT_TRUE(longRecording.isLowRisk);
    EXPECT_EQ(longRecording.budget, 24);

    RecognitionDiagnostics rough;
    rough.sessionStartedBeforeWarmUp = true;
    rough.finalizedSegmentCount = 3;
    // One very short segment among three yields two reasons, segmented_streaming and
    // fragment_loss_suspected.
    rough.veryShortSegmentCount = 1;
    const auto risky = TranscriptScoring::assessRecovery(solid, rough, true, 100.0);
    // The order of the reasons is part of the result. A duration of 100 gives very_long_recording
    // in place of long_recording, not both.
    EXPECT_EQ(risky.reasons, (std::vector<std::string>{"final_wait_timeout", "started_before_warmup", "segmented_streaming",
                                                       "fragment_loss_suspected", "very_long_recording"}));
    EXPECT_DOUBLE_EQ(risky.risk, 1.0);  // 1.02 capped
    EXPECT_TRUE(risky.requiresRecovery);
    EXPECT_EQ(risky.budget, 75);
    // The budget grows with the duration but not in proportion: 24 at 25, 75 at 100 and 120 at
    // 400.
    EXPECT_EQ(TranscriptScoring::assessRecovery(solid, none, false, 400.0).budget, 120);
    // Exactly at the low-risk line: 0.25 is not low risk.
    EXPECT_FALSE(TranscriptScoring::assessRecovery(solid, none, true, std::nullopt).isLowRisk);
}

TEST(ShouldPreferStreaming, Rules) {
    MemoryPlatform p;
    // Takes the streaming text first and the file's second, and derives the statistics from the
    // same strings so that text and numbers cannot disagree.
    auto prefer = [](const std::string& s, const std::string& c) {
        return TranscriptScoring::shouldPreferStreaming(s, c, TranscriptScoring::transcriptStats(s),
                                                        TranscriptScoring::transcriptStats(c));
    };
    EXPECT_FALSE(prefer("", "anything"));
    EXPECT_TRUE(prefer("anything", " "));
    // Being complete outweighs length: the longer text breaks off at "and" and loses, whichever
    // side it is on.
    EXPECT_TRUE(prefer("We will ship it on Monday.", "We will ship it on Monday morning and"));
    EXPECT_FALSE(prefer("We will ship it on Monday morning and", "We will ship it on Monday."));
    // Identical statistics: the file wins below 40 words, streaming from 40 words on.
    EXPECT_FALSE(prefer(words(39), words(39, "item")));
    // "item" has as many letters as "word", so character counts match too and only the word count
    // of 40 can tip the choice.
    EXPECT_TRUE(prefer(words(40), words(40, "item")));
    EXPECT_TRUE(p.log->contains("[INFO] [SCORE] Long dictation: streaming appears at least as complete, preferring streaming"));
    // Below 40 words streaming can still win, here with twice as many words as the file.
    EXPECT_TRUE(prefer(words(20), words(10)));
    EXPECT_TRUE(p.log->contains("[SCORE] Streaming has significant"));
}

TEST(FileOpening, MissedOpeningAndHybridSplice) {
    RecognitionDiagnostics d;
    const std::string streaming = "Thanks everyone for joining today's planning meeting about launch dates and budgets";
    const std::string fileLost = "budgets for the coming quarter were reviewed in detail";
    const std::string fileWhole = "thanks everyone for joining today's planning meeting about launch dates";
    // fileLost begins with the last word of the streaming text, so everything before it is gone.
    // fileWhole lacks only the end and differs in letter case, which is not a missed opening.
    EXPECT_TRUE(TranscriptScoring::fileMissedStreamingOpening(streaming, fileLost, d));
    EXPECT_FALSE(TranscriptScoring::fileMissedStreamingOpening(streaming, fileWhole, d));
    EXPECT_FALSE(TranscriptScoring::fileMissedStreamingOpening("too short to judge", fileLost, d));

    std::vector<std::vector<std::string>> merged;
    // Records what it is given and joins with two spaces on purpose: the single space in the
    // expected hybrid shows that the merged text is normalised afterwards.
    auto merge = [&](const std::vector<std::string>& texts) {
        merged.push_back(texts);
        return texts[0] + "  " + texts[1];
    };
    d.firstSegmentWordCount = 3;  // raised to 8
    const auto hybrid = TranscriptScoring::hybridPrefixTranscript(streaming, fileLost, d, merge);
    ASSERT_TRUE(hybrid);
    ASSERT_EQ(merged.size(), 1u);
    // Exactly eight words of the streaming text are taken, in their original spelling; the rest,
    // "launch dates and budgets", is dropped in favour of the file's text.
    EXPECT_EQ(merged[0][0], "Thanks everyone for joining today's planning meeting about");
    EXPECT_EQ(*hybrid, "Thanks everyone for joining today's planning meeting about budgets for the coming quarter were reviewed in detail");
    // Seven words cannot supply the opening of eight, so there is no hybrid.
    EXPECT_FALSE(TranscriptScoring::hybridPrefixTranscript("only seven words in this streaming text", fileLost, d, merge));
}

TEST(CueText, CandidateAndMatchText) {
    EXPECT_TRUE(TranscriptScoring::isCueCandidate("  insert my signature. "));
    EXPECT_FALSE(TranscriptScoring::isCueCandidate("   "));
    // A cue is one short phrase: nine words are too many, and the next two cases fail for a second
    // sentence and for a comma. A single closing full stop, as in the first case, is accepted.
    EXPECT_FALSE(TranscriptScoring::isCueCandidate("one two three four five six seven eight nine"));
    EXPECT_FALSE(TranscriptScoring::isCueCandidate("Hello. Bye."));
    EXPECT_FALSE(TranscriptScoring::isCueCandidate("hi, there"));
    // Mixed marks and spaces are stripped from the end together, while the inner space and the
    // capitals stay.
    EXPECT_EQ(TranscriptScoring::cueMatchText("  My Signature .!; "), "My Signature");
}

TEST(Elapsed, FormatsAndClamps) {
    const platform::WallTime t0{};
    const auto t1 = t0 + std::chrono::milliseconds(250);
    EXPECT_EQ(TranscriptScoring::formatElapsed(t1, t0), "0.25s");
    // The end comes first and the start second; an end before its start is shown as zero and not
    // as a negative time.
    EXPECT_EQ(TranscriptScoring::formatElapsed(t0, t1), "0.00s");
    EXPECT_EQ(TranscriptScoring::formatElapsed(std::nullopt, t0), "n/a");
    // Here the start is missing, in the line above the end: either gap means there is no duration.
    EXPECT_FALSE(TranscriptScoring::elapsedSeconds(t1, std::nullopt));
}
