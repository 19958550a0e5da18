#include "speech/SegmentTextStitching.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using vantrel::SegmentTextStitching;

namespace {

struct OverlapCase {
    const char* previous;
    const char* current;
    const char* expected;
};

class RemoveSegmentOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(RemoveSegmentOverlap, KeepsOnlyTheNewWords) {
    vantrel::platform::memory::MemoryPlatform platform;
    const auto& c = GetParam();
    EXPECT_EQ(SegmentTextStitching::removeSegmentOverlap(c.previous, c.current), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveSegmentOverlap,
    ::testing::Values(
        // Fewer than two words on either side: unchanged, spacing and all.
        OverlapCase{"", "hello  there world", "hello  there world"},
        OverlapCase{"word", "word and more", "word and more"},
        // Three shared words are below the four-word minimum.
        OverlapCase{"hello world how are you", "how are you doing today", "how are you doing today"},
        OverlapCase{"we should meet on monday at noon", "Monday At Noon to discuss the plan",
                    "Monday At Noon to discuss the plan"},
        // Four shared words (compared case-insensitively) are removed; the rest is rebuilt.
        OverlapCase{"we should meet on monday at noon", "On Monday at noon  to discuss", "to discuss"},
        // A short segment that repeats the previous end entirely becomes empty.
        OverlapCase{"one two three four five", "one two three four five", ""},
        OverlapCase{"x one two three four five", "one two three four five", ""},
        // Guard: ten words losing five keep five (10 - 5 is not below 4)...
        OverlapCase{"a b c d e", "a b c d e f g h i j", "f g h i j"},
        // ...but losing seven of ten would strip more than 60%: kept whole.
        OverlapCase{"a b c d e f g", "a b c d e f g h i j", "a b c d e f g h i j"},
        // The longest overlap wins, up to twelve words.
        OverlapCase{"the cat the cat sat on the mat", "the cat sat on the mat and then slept all day long today",
                    "and then slept all day long today"},
        // The recognizer's words for the cut fragments at either edge do not hide the overlap: a
        // word made of the half-heard end of the previous segment...
        OverlapCase{"we agreed to set the targets for next quarter as",
                    "the targets for next quarter before the end of the month", "before the end of the month"},
        // ...or of the replay's half-heard start, or both, up to two words each.
        OverlapCase{"we agreed to set the targets for next quarter",
                    "as the targets for next quarter before the end of the month", "before the end of the month"},
        OverlapCase{"set the targets for next quarter uh huh",
                    "and as the targets for next quarter before the end of the month and after",
                    "before the end of the month and after"},
        // Three stray words, or a three-word overlap past one, are not a seam.
        OverlapCase{"a b c d e f x y z", "a b c d e f g h i j k l", "a b c d e f g h i j k l"},
        OverlapCase{"hello world how are you um", "how are you doing today", "how are you doing today"}));

TEST(MergeSegmentTexts, StitchesOnlyNearlyCompleteOverlaps) {
    vantrel::platform::memory::MemoryPlatform platform;
    struct Case {
        std::vector<std::string> pieces;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"  hello  "}, "hello"},
        {{" hello ", ""}, "hello"},
        // Four shared words never qualify.
        {{"a b c d e f", "c d e f g h"}, "a b c d e f c d e f g h"},
        // Five shared words do; letters of the later piece win.
        {{"one two three four five six", "Two Three Four Five Six seven"}, "one Two Three Four Five Six seven"},
        // Three pieces, the middle one empty after trimming.
        {{"alpha beta", "   ", "gamma"}, "alpha beta gamma"},
        // An empty first piece leaves no leading space.
        {{"", " hello world "}, "hello world"},
        {{"\t", "", "one", "two"}, "one two"},
        // A mismatch inside the candidate disqualifies it (matches/h below 0.95).
        {{"p q r s t u v", "r s t x v w"}, "p q r s t u v r s t x v w"},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentTextStitching::mergeSegmentTexts(c.pieces), c.expected);
}

TEST(MergeSegmentTexts, LooksForOverlapsOfFifteenWordsAtMost) {
    vantrel::platform::memory::MemoryPlatform platform;
    auto run = [](int n) {
        std::string words;
        for (int i = 0; i < n; ++i) words += (i ? " w" : "w") + std::to_string(i);
        return words;
    };
    // Fifteen shared words are found and dropped once.
    EXPECT_EQ(SegmentTextStitching::mergeSegmentTexts({"start " + run(15), run(15) + " end"}),
              "start " + run(15) + " end");
    // Sixteen are out of reach, so nothing lines up and both pieces stay whole.
    EXPECT_EQ(SegmentTextStitching::mergeSegmentTexts({"start " + run(16), run(16) + " end"}),
              "start " + run(16) + " " + run(16) + " end");
}

TEST(RemoveSegmentOverlap, LogsTheFalsePositiveGuard) {
    vantrel::platform::memory::MemoryPlatform platform;
    SegmentTextStitching::removeSegmentOverlap("a b c d e f g", "a b c d e f g h i j");
    EXPECT_TRUE(platform.log->contains(
        "[WARNING] Overlap of 7 words would strip >60% of segment (10 words) — likely false positive, keeping both segments"));
}

}  // namespace

namespace {

using TimedPiece = SegmentTextStitching::TimedPiece;

// "word@12.0" is a word said from 12.0 s into the recording for 0.4 s; each piece lists the words
// it heard, with times from its own start.
TimedPiece heardIn(double start, double duration, std::initializer_list<std::pair<const char*, double>> words) {
    TimedPiece piece{start, duration, {}};
    for (const auto& [word, at] : words) piece.words.push_back({word, at - start, 0.4, 0.9f});
    return piece;
}

TEST(JoinByWordTimes, TakesEachWordSaidOnceFromOnePieceHoweverTheOverlapWasHeard) {
    struct Case {
        const char* what;
        std::vector<TimedPiece> pieces;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"the overlap [16, 20) heard differently by each piece: no word twice",
         {heardIn(0, 20,
                  {{"at", 15.0},
                   {"the", 15.5},
                   {"office", 16.0},
                   {"so", 17.0},
                   {"little", 17.5},
                   {"before", 18.2},
                   {"would", 19.2}}),
          heardIn(16, 20,
                  {{"of", 16.1}, {"so", 17.0}, {"little", 17.5}, {"before", 18.2}, {"eleven", 19.3}, {"then", 21.0}})},
         "at the office so little before eleven then"},
        {"a phrase said twice, each time in one piece, stays twice",
         {heardIn(0, 20, {{"at", 5.0}, {"home", 5.5}, {"to", 6.0}, {"sign", 6.5}, {"for", 7.0}, {"it", 7.5}}),
          heardIn(16, 20, {{"at", 25.0}, {"home", 25.5}, {"to", 26.0}, {"sign", 26.5}, {"for", 27.0}, {"it", 27.5}})},
         "at home to sign for it at home to sign for it"},
        {"pieces meet in the pause both heard, not in a word",
         {heardIn(0, 20, {{"one", 16.4}, {"two", 16.8}, {"three", 18.8}}),
          heardIn(16, 20, {{"two", 16.9}, {"three", 18.7}, {"four", 19.1}})},
         "one two three four"},
        {"a piece that heard nothing takes nothing from the others",
         {heardIn(0, 20, {{"first", 3.0}}), heardIn(16, 20, {}), heardIn(32, 10, {{"last", 40.0}})},
         "first last"},
        {"one piece is its own words", {heardIn(0, 5, {{"only", 1.0}, {"words", 1.5}})}, "only words"},
        {"no pieces", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SegmentTextStitching::joinByWordTimes(c.pieces), c.expected) << c.what;
}

}  // namespace
