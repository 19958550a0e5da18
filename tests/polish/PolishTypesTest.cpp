#include "polish/IntelligenceContext.h"
#include "polish/PolishResult.h"
#include "polish/PolishToggles.h"

#include "app/AppSettings.h"

#include <gtest/gtest.h>

using namespace vantrel;

TEST(PolishToggles, DefaultsAreAllOnAndTextFormListsEveryFieldInOrder) {
    EXPECT_EQ(PolishToggles{}.description(),
              "PolishToggles(activeVoiceRewrite: true, emailComposition: true, hedgingRemoval: true, "
              "runOnSplitting: true, toneVocabularySwap: true, jargonSimplify: true, shortenLongSentences: true)");
    PolishToggles t;
    t.hedgingRemoval = false;
    t.shortenLongSentences = false;
    EXPECT_EQ(t.description(),
              "PolishToggles(activeVoiceRewrite: true, emailComposition: true, hedgingRemoval: false, "
              "runOnSplitting: true, toneVocabularySwap: true, jargonSimplify: true, shortenLongSentences: false)");
}

TEST(PolishToggles, EachSettingsFlagFeedsItsOwnField) {
    using Flag = bool AppSettings::*;
    using Field = bool PolishToggles::*;
    const std::pair<Flag, Field> pairs[] = {
        {&AppSettings::polishEnableActiveVoiceRewrite, &PolishToggles::activeVoiceRewrite},
        {&AppSettings::polishEnableEmailComposition, &PolishToggles::emailComposition},
        {&AppSettings::polishEnableHedgingRemoval, &PolishToggles::hedgingRemoval},
        {&AppSettings::polishEnableRunOnSplitting, &PolishToggles::runOnSplitting},
        {&AppSettings::polishEnableToneVocabularySwap, &PolishToggles::toneVocabularySwap},
        {&AppSettings::polishEnableJargonSimplify, &PolishToggles::jargonSimplify},
        {&AppSettings::polishEnableShortenLongSentences, &PolishToggles::shortenLongSentences},
    };
    EXPECT_EQ(PolishToggles::fromSettings(AppSettings{}), PolishToggles{});
    for (const auto& [flag, field] : pairs) {
        AppSettings settings;
        settings.*flag = false;
        PolishToggles expected;
        expected.*field = false;
        EXPECT_EQ(PolishToggles::fromSettings(settings), expected);
    }
}

TEST(IntelligenceContext, DictationContextComesFromSettingsAndTheGivenTone) {
    AppSettings settings;
    settings.refinementTone = RefinementTone::professional;
    settings.autoCorrectHesitations = false;
    settings.conciseness = Conciseness::brief;
    settings.jargonHandling = JargonHandling::explain;
    settings.punctuationMode = PunctuationMode::none;
    settings.protectedWords = {"Acme"};
    settings.customKeywords = {"Globex"};
    settings.customReplacements = {{"gonna", "going to"}};
    settings.defaultPolishRewriteActionId = "make_shorter";
    settings.polishEnableRunOnSplitting = false;

    const IntelligenceContext c = IntelligenceContext::fromSettings(settings, RefinementTone::casual);
    EXPECT_EQ(c.tone, RefinementTone::casual);  // the per-application tone, not the settings default
    EXPECT_FALSE(c.autoCorrectHesitations);
    EXPECT_EQ(c.conciseness, Conciseness::brief);
    EXPECT_EQ(c.jargonHandling, JargonHandling::explain);
    EXPECT_EQ(c.punctuationMode, PunctuationMode::none);
    EXPECT_EQ(c.protectedWords, std::vector<std::string>{"Acme"});
    EXPECT_EQ(c.customKeywords, std::vector<std::string>{"Globex"});
    EXPECT_EQ(c.customReplacements.at("gonna"), "going to");
    EXPECT_FALSE(c.calendarEventName.has_value());
    EXPECT_EQ(c.polishRewriteActionId, std::optional<std::string>("make_shorter"));
    ASSERT_TRUE(c.polishToggles.has_value());
    EXPECT_EQ(*c.polishToggles, PolishToggles::fromSettings(settings));
}

TEST(PolishResult, StartsEmptyWithFullConfidence) {
    const PolishResult r;
    EXPECT_TRUE(r.text.empty());
    EXPECT_TRUE(r.appliedRules.empty() && r.warnings.empty() && r.stageTimings.empty() && r.changedStages.empty());
    EXPECT_DOUBLE_EQ(r.confidence, 1.0);
}
