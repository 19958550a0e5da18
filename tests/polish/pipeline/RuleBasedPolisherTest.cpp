#include "polish/RuleBasedPolisher.h"

#include "app/AppSettings.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace vantrel;

namespace {

PolishToggles allOn() {
    return PolishToggles{};
}

class RuleBasedPolisherTest : public ::testing::Test {
protected:
    RuleBasedPolisher polisherFor(PolishFieldKind field, PolishToggles settings = allOn()) {
        return RuleBasedPolisher(std::make_shared<FixedPolishEnvironment>(settings, field));
    }

    static bool has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    platform::memory::MemoryPlatform platform;
    IntelligenceContext context;
};

TEST_F(RuleBasedPolisherTest, AnEmptyTextReturnsAtOnce) {
    for (auto field : {PolishFieldKind::standard, PolishFieldKind::secure}) {
        const PolishResult result = polisherFor(field).polish("", context);
        EXPECT_EQ(result, PolishResult{});
        EXPECT_DOUBLE_EQ(result.confidence, 1.0);
    }
    EXPECT_TRUE(platform.log->lines().empty());
}

TEST_F(RuleBasedPolisherTest, TextForASecretFieldIsReturnedUntouchedAndNeverLogged) {
    const std::string secret = "hunter two um correct horse battery staple";
    for (auto [field, word] : {std::pair{PolishFieldKind::secure, "secure"}, std::pair{PolishFieldKind::sensitive, "sensitive"}}) {
        platform.log->clear();
        const PolishResult result = polisherFor(field).polish(secret, context);
        EXPECT_EQ(result.text, secret);
        EXPECT_EQ(result.warnings, std::vector<std::string>{std::string("Skipped polishing for ") + word + " field"});
        EXPECT_TRUE(result.appliedRules.empty());
        EXPECT_TRUE(result.changedStages.empty());
        EXPECT_TRUE(result.stageTimings.empty());
        EXPECT_DOUBLE_EQ(result.confidence, 1.0);

        const auto lines = platform.log->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "fieldDetection");
        EXPECT_EQ(lines[0].type, platform::LogType::Info);
        EXPECT_NE(lines[0].line.find(std::string("[INFO] Skipping rule-based polishing for ") + word + " field"),
                  std::string::npos);
        EXPECT_FALSE(platform.log->contains("hunter"));
    }
}

TEST_F(RuleBasedPolisherTest, ASecureFieldIsSkippedWhateverTheSettingsSay) {
    AppSettings settings;
    settings.smartFieldDetection = false;
    auto snapshot = std::make_shared<const AppSettings>(settings);
    RuleBasedPolisher polisher(std::make_shared<SettingsPolishEnvironment>(
        [snapshot] { return snapshot; }, [] { return PolishFieldKind::secure; }));
    EXPECT_EQ(polisher.polish("um hello there", context).text, "um hello there");

    RuleBasedPolisher standard(std::make_shared<SettingsPolishEnvironment>(
        [snapshot] { return snapshot; }, [] { return PolishFieldKind::standard; }));
    EXPECT_NE(standard.polish("um hello there", context).text, "um hello there");
}

TEST_F(RuleBasedPolisherTest, WithoutTogglesTheSettingsFlagsApplyAndAreLogged) {
    PolishToggles settings = allOn();
    settings.runOnSplitting = false;
    settings.toneVocabularySwap = false;
    const std::string text = "yeah we went home John made dinner Sarah read books";

    const PolishResult fromSettings = polisherFor(PolishFieldKind::standard, settings).polish(text, context);
    EXPECT_TRUE(platform.log->contains(
        "[INFO] Polish toggles: PolishToggles(activeVoiceRewrite: true, emailComposition: true, hedgingRemoval: true, "
        "runOnSplitting: false, toneVocabularySwap: false, jargonSimplify: true, shortenLongSentences: true)"));

    IntelligenceContext explicitContext = context;
    explicitContext.polishToggles = settings;
    PolishResult explicitResult = polisherFor(PolishFieldKind::standard, allOn()).polish(text, explicitContext);
    explicitResult.stageTimings = fromSettings.stageTimings;
    EXPECT_EQ(explicitResult, fromSettings);
}

TEST_F(RuleBasedPolisherTest, OptionalStagesRunOnlyWhenAsked) {
    const std::string text = "um so we shipped it , finally";
    const PolishResult full = polisherFor(PolishFieldKind::standard).polish(text, context);
    EXPECT_TRUE(full.stageTimings.count("removeSpeechArtifacts"));
    EXPECT_TRUE(full.stageTimings.count("polishPunctuation"));
    EXPECT_EQ(full.stageTimings.size(), 17u);
    EXPECT_FALSE(full.stageTimings.count("safeDiffValidator"));

    IntelligenceContext lean = context;
    lean.autoCorrectHesitations = false;
    lean.punctuationMode = PunctuationMode::none;
    const PolishResult result = polisherFor(PolishFieldKind::standard).polish(text, lean);
    EXPECT_FALSE(result.stageTimings.count("removeSpeechArtifacts"));
    EXPECT_FALSE(result.stageTimings.count("polishPunctuation"));
    EXPECT_FALSE(has(result.appliedRules, "removeSpeechArtifacts"));
    EXPECT_EQ(result.stageTimings.size(), 15u);
    for (const auto& [label, ms] : result.stageTimings) EXPECT_GE(ms, 0.0) << label;
}

TEST_F(RuleBasedPolisherTest, ATextNoStageChangesHasNoRecords) {
    const PolishResult result = polisherFor(PolishFieldKind::standard).polish("We shipped it.", context);
    EXPECT_EQ(result.text, "We shipped it.");
    EXPECT_TRUE(result.appliedRules.empty());
    EXPECT_TRUE(result.changedStages.empty());
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_DOUBLE_EQ(result.confidence, 1.0);
}

TEST_F(RuleBasedPolisherTest, ProtectedRegionsAreCountedAndRestored) {
    const PolishResult result =
        polisherFor(PolishFieldKind::standard).polish("Write to bob@example.com about Acme.", context);
    EXPECT_EQ(result.text, "Write to bob@example.com about Acme.");
    EXPECT_TRUE(has(result.appliedRules, "protectRegions(1)"));
    EXPECT_FALSE(has(result.changedStages, "protectRegions"));
    EXPECT_TRUE(has(result.appliedRules, "restoreProtectedRegions"));
    EXPECT_TRUE(has(result.changedStages, "restoreProtectedRegions"));

    IntelligenceContext withWords = context;
    withWords.protectedWords = {"Acme"};
    withWords.customKeywords = {"acme", "Globex"};
    const PolishResult words = polisherFor(PolishFieldKind::standard).polish("tell acme and globex hi", withWords);
    EXPECT_TRUE(has(words.appliedRules, "protectUserWords(2)"));
    EXPECT_EQ(words.text, "Tell Acme and Globex hi");
}

TEST_F(RuleBasedPolisherTest, ToneAndJargonFollowTheContext) {
    IntelligenceContext casual = context;
    casual.tone = RefinementTone::casual;
    casual.conciseness = Conciseness::elaborate;
    EXPECT_EQ(polisherFor(PolishFieldKind::standard).polish("We need apples, pears, etc.", casual).text,
              "We need apples, pears, and other items.");
    casual.conciseness = Conciseness::standard;
    EXPECT_EQ(polisherFor(PolishFieldKind::standard).polish("We need apples, pears, etc.", casual).text,
              "We need apples, pears, etc.");

    IntelligenceContext explain = context;
    explain.jargonHandling = JargonHandling::explain;
    explain.polishToggles = allOn();
    explain.polishToggles->jargonSimplify = false;
    EXPECT_EQ(polisherFor(PolishFieldKind::standard).polish("Let us touch base today.", explain).text,
              "Let us touch base today.");
    explain.polishToggles->jargonSimplify = true;
    EXPECT_EQ(polisherFor(PolishFieldKind::standard).polish("Let us touch base today.", explain).text,
              "Let us touch base (meaning: briefly connect or communicate) today.");
}

TEST_F(RuleBasedPolisherTest, ConfidenceFollowsTheValidator) {
    // Fillers the pipeline removes shrink the text below a third of what was said: a warning, but
    // the polished text is kept.
    const PolishResult shrunk = polisherFor(PolishFieldKind::standard)
                                    .polish("um um um um um um um uh uh uh uh uh uh uh uh we shipped the build today",
                                            context);
    EXPECT_EQ(shrunk.warnings, std::vector<std::string>{"Semantic shrinkage exceeded safe threshold"});
    EXPECT_DOUBLE_EQ(shrunk.confidence, 0.9);
    EXPECT_EQ(shrunk.text, "We shipped the build today");

    // A capitalised word the polish rewrote looks like a lost name: the source comes back.
    const PolishResult reverted = polisherFor(PolishFieldKind::standard).polish("Gonna ship it", context);
    EXPECT_EQ(reverted.text, "Gonna ship it");
    EXPECT_DOUBLE_EQ(reverted.confidence, 0.0);
    EXPECT_TRUE(has(reverted.warnings, "Likely name not preserved: Gonna"));
    EXPECT_TRUE(has(reverted.changedStages, "safeDiffValidator"));
}

TEST_F(RuleBasedPolisherTest, PolishesFromManyThreadsAtOnce) {
    const RuleBasedPolisher polisher = polisherFor(PolishFieldKind::standard);
    const std::string text = "um can we meet tomorrow at three pm i think their going to be late";
    const std::string expected = polisher.polish(text, context).text;
    std::vector<std::thread> threads;
    std::vector<std::string> results(6);
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) results[t] = polisher.polish(text, context).text;
        });
    for (auto& th : threads) th.join();
    for (const auto& r : results) EXPECT_EQ(r, expected);
}

TEST_F(RuleBasedPolisherTest, TheSharedPolisherTakesAnInstalledEnvironment) {
    RuleBasedPolisher& shared = RuleBasedPolisher::shared();
    const auto previous = shared.environment();
    shared.setEnvironment(std::make_shared<FixedPolishEnvironment>(allOn(), PolishFieldKind::secure));
    EXPECT_EQ(shared.polish("um hi", context).text, "um hi");
    shared.setEnvironment(previous);
    EXPECT_NE(shared.polish("um hi", context).text, "um hi");
}

}  // namespace
