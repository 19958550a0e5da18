// The pure rules of recognition: how recordings are cut, which locale is used, which hints go
// with every request.
#include "speech/AudioTranscriptionSegment.h"
#include "speech/RecognitionHints.h"
#include "speech/RecognitionLocale.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Up to 8 s the plan is one piece called "full", and an empty recording still gets 0.1 s. Longer
// ones get a 6 s prefix, then chunks of at most 12 s starting at 4 s and every 10 s after, the
// last cut off at the recording's end.
TEST(TranscriptionPlan, CutsLongRecordingsIntoOverlappingPieces) {
    using S = AudioTranscriptionSegment;
    struct Case {
        double duration;
        std::vector<S> expected;
    };
    // The 16 s and 26 s cases end exactly with a full chunk (4 + 12, 14 + 12), so no further chunk
    // follows, though 26 s reaches past the next start at 24 s.
    const std::vector<Case> cases = {
        {0.0, {{0, 0.1, "full"}}},
        {0.1, {{0, 0.1, "full"}}},
        {5.0, {{0, 5.0, "full"}}},
        {8.0, {{0, 8.0, "full"}}},
        {9.0, {{0, 6, "prefix"}, {4, 5, "chunk_1"}}},
        {16.0, {{0, 6, "prefix"}, {4, 12, "chunk_1"}}},
        {30.0, {{0, 6, "prefix"}, {4, 12, "chunk_1"}, {14, 12, "chunk_2"}, {24, 6, "chunk_3"}}},
        {26.0, {{0, 6, "prefix"}, {4, 12, "chunk_1"}, {14, 12, "chunk_2"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(makeTranscriptionPlan(c.duration), c.expected) << c.duration;
}

TEST(TranscriptionPlan, EveryPieceIsAtMostTwelveSecondsAndNeighboursOverlap) {
    // Starts above the 8 s limit of a single piece, so each plan has at least two.
    for (double duration = 8.5; duration < 200; duration += 3.7) {
        const auto plan = makeTranscriptionPlan(duration);
        ASSERT_GE(plan.size(), 2u);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_LE(plan[i].duration, 12.0);
            if (i > 0) {
                EXPECT_NEAR(plan[i - 1].startTime + plan[i - 1].duration - plan[i].startTime, 2.0, 1e-9);
            }
        }
        EXPECT_NEAR(plan.back().startTime + plan.back().duration, duration, 1e-9);
    }
}

TEST(RecognitionLocale, LanguageSettingToLocale) {
    struct Case {
        const char* language;
        const char* expected;
    };
    // The system locale passed in, en-GB, comes back only for "auto". It differs from en-US so
    // that the fallback shows for an unknown language, a full identifier and an empty setting.
    const Case cases[] = {{"auto", "en-GB"}, {"en", "en-US"}, {"de", "de-DE"}, {"ko", "ko-KR"},
                          {"pt", "en-US"},   {"en-GB", "en-US"}, {"", "en-US"}};
    for (const auto& c : cases)
        EXPECT_EQ(RecognitionLocale::preferredLocaleIdentifier(c.language, "en-GB"), c.expected) << c.language;
    EXPECT_EQ(RecognitionLocale::englishLocaleVariants(),
              (std::vector<std::string>{"en-US", "en-IN", "en-GB", "en-AU", "en-CA"}));
}

TEST(RecognitionHints, GathersEverySourceSortedAndOnce) {
    RecognitionHints::Inputs inputs;
    inputs.settings.protectedWords = {"Kubernetes", "", "founders"};
    inputs.settings.customKeywords = {"zeta", ""};
    // Both sides of a replacement become hints, trimmed: equal sides count once, and a side of
    // spaces is dropped while its partner "blank" stays.
    inputs.settings.customReplacements = {{" gonna ", "going to\n"}, {"same", "same"}, {"  ", "blank"}};
    inputs.frontmostAppName = "";
    inputs.recentTerms = {"Zovi Ridi"};
    inputs.correctionVocabulary = {"Tamrin"};
    // Upper-case initials sort before lower-case ones; the empty application name is kept.
    EXPECT_EQ(RecognitionHints::contextualStrings(inputs),
              (std::vector<std::string>{"", "Kubernetes", "SaaS", "Tamrin", "Vantrel", "Zovi Ridi", "blank",
                                        "developers", "founders", "going to", "gonna", "operators", "same", "zeta"}));
}

TEST(RecognitionHints, FixedHintsAloneAndCanonicalDuplicatesCollapse) {
    RecognitionHints::Inputs inputs;
    // The application name is left unset here, which, unlike an empty name, adds no entry.
    EXPECT_EQ(RecognitionHints::contextualStrings(inputs),
              (std::vector<std::string>{"SaaS", "Vantrel", "developers", "founders", "operators"}));
    inputs.settings.protectedWords = {"caf\u00e9", "cafe\u0301"};  // the same word, composed and decomposed
    // Five fixed hints plus one: the two spellings differ in bytes but count as one word.
    EXPECT_EQ(RecognitionHints::contextualStrings(inputs).size(), 6u);
}

}  // namespace
