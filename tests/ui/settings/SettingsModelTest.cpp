#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "platform/memory/MemoryPlatform.h"
#include "ui/settings/model/LanguageChoices.h"
#include "ui/settings/model/LearnedCorrectionsModel.h"
#include "ui/settings/model/LocalModelCard.h"
#include "ui/settings/model/LocalModelDownloads.h"
#include "ui/settings/model/PageVisibility.h"
#include "ui/settings/model/PreferencesSection.h"
#include "ui/settings/model/SettingsChoices.h"
#include "ui/settings/model/SettingsReset.h"

#include "FakeLocalModel.h"

#include <gtest/gtest.h>

namespace vantrel::ui::settings {
namespace {

using State = LocalModelCard::State;

TEST(PreferencesSection, TitlesNameSectionsExactly) {
    EXPECT_EQ(sectionFromTitle("General"), PreferencesSection::general);
    EXPECT_EQ(sectionFromTitle("AI & Model"), PreferencesSection::aiAndModel);
    EXPECT_EQ(sectionFromTitle("Advanced"), PreferencesSection::advanced);
    for (const char* text : {"general", "AI and Model", "", " General"}) EXPECT_FALSE(sectionFromTitle(text)) << text;
    EXPECT_EQ(sectionInfo(PreferencesSection::smartContext).symbol, "square.stack.3d.up.fill");
}

TEST(PageVisibility, ConditionalRowsFollowTheirSwitchOnly) {
    AppSettings s;
    s.audioFeedbackEnabled = false;
    s.audioFeedbackStyle = AudioFeedbackStyle::off;
    EXPECT_FALSE(generalRows(s).feedbackStyle);
    s.audioFeedbackEnabled = true;
    EXPECT_TRUE(generalRows(s).feedbackStyle);  // style Off keeps the row
    s.showOverlay = false;
    EXPECT_FALSE(generalRows(s).overlayPosition);

    struct Case { bool post, safe, row, enabled, notice; };
    for (auto c : {Case{false, false, false, true, false}, Case{false, true, false, false, false},
                   Case{true, false, true, true, false}, Case{true, true, true, false, true}}) {
        s.postProcessEnabled = c.post;
        s.safeModeEnabled = c.safe;
        const auto rows = providerRows(s);
        EXPECT_EQ(rows.providerRow, c.row);
        EXPECT_EQ(rows.providerEnabled, c.enabled);
        EXPECT_EQ(rows.safeModeNotice, c.notice);
    }
}

TEST(PageVisibility, PerAppCountsCountEachApplicationOnce) {
    AppSettings s;
    EXPECT_EQ(perAppCounts(s).configuredApps, 0u);
    s.previewByApp["org.gnome.gedit"] = true;
    EXPECT_EQ(perAppCounts(s).configuredApps, 1u);
    EXPECT_EQ(perAppCounts(s).toneOverrides, 0u);
    s.toneByApp["org.mozilla.firefox"] = RefinementTone::casual;
    s.providerByApp["org.mozilla.firefox"] = "mlx_tamrin";
    const auto counts = perAppCounts(s);
    EXPECT_EQ(counts.configuredApps, 2u);
    EXPECT_EQ(counts.toneOverrides, 1u);
    EXPECT_EQ(counts.providerOverrides, 1u);
}

TEST(SettingsChoices, RetentionAndWordLists) {
    EXPECT_EQ(choiceIndex(kRetentionChoices, shownRetentionDays(std::nullopt)), 1u);  // "90 days"
    EXPECT_EQ(choiceIndex(kRetentionChoices, shownRetentionDays(-1)), 3u);            // "Forever"
    EXPECT_FALSE(choiceIndex(kRetentionChoices, shownRetentionDays(7)));
    EXPECT_EQ(versionText(std::nullopt, std::nullopt), "1.0.0 (1)");

    struct Case { const char* text; std::vector<std::string> words; };
    for (const auto& c : {Case{" Acme , Jira,, PRD ", {"Acme", "Jira", "PRD"}}, Case{"", {}}, Case{" , ,", {}},
                          Case{"a,a", {"a", "a"}}, Case{"one", {"one"}}}) {
        EXPECT_EQ(parseWordList(c.text), c.words) << c.text;
    }
    EXPECT_EQ(wordListText({"Acme", "Jira", "PRD"}), "Acme, Jira, PRD");
}

// Only a language whose choice recognition follows is offered; the others, stored, still read
// (greyed, saying what they become) and nothing breaks on them.
TEST(LanguageChoices, OfferOnlyWhatRecognitionFollows) {
    const auto onlyUS = [](const std::string& locale) { return locale == "en-US"; };
    const struct {
        const char* name;
        std::string stored;
        std::function<bool(const std::string&)> recognizes;
        std::vector<std::string> listed;  // values, in order
        std::vector<bool> offered;
        std::string subtitle;
    } cases[] = {
        {"US English only, auto",
         "auto",
         onlyUS,
         {"auto", "en-US"},
         {true, true},
         "Language used for speech recognition. Only English (US) can be recognised here."},
        {"a stored UK choice still reads",
         "en-GB",
         onlyUS,
         {"auto", "en-US", "en-GB"},
         {true, true, false},
         "Language used for speech recognition. Only English (US) can be recognised here."},
        // A recogniser for en-GB changes nothing: recognition maps the setting "en-GB" to US English.
        {"en-GB recogniser",
         "en-US",
         [](const std::string& l) { return l == "en-US" || l == "en-GB"; },
         {"auto", "en-US"},
         {true, true},
         "Language used for speech recognition. Only English (US) can be recognised here."},
        {"no recogniser",
         "en-CA",
         nullptr,
         {"auto", "en-US", "en-CA"},
         {true, true, false},
         "Language used for speech recognition. Only English (US) can be recognised here."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choices = languageChoices(c.stored, c.recognizes, "de-DE");
        std::vector<std::string> values;
        std::vector<bool> offered;
        for (const auto& choice : choices) {
            values.push_back(choice.value);
            offered.push_back(choice.offered);
        }
        EXPECT_EQ(values, c.listed);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(languageRowSubtitle(choices), c.subtitle);
    }
    EXPECT_EQ(languageChoices("en-GB", onlyUS, "en-GB").back().label, "English (UK) (recognised as English (US))");
    EXPECT_EQ(languageChoices("auto", onlyUS, "en-US").front().label, "Auto-detect");
}

TEST(LocalModelCard, DiskStateByStoredTier) {
    struct Case {
        const char* stored;
        bool lite, pro, downloading;
        State state;
        const char* title;
        const char* subtitle;
        const char* button;
        std::optional<std::size_t> index;
    };
    const char* absent = "Download once to enable private local AI polishing.";
    const Case cases[] = {
        {"pro", false, false, false, State::absent, "Model not downloaded", absent, "Download Vantrel AI Pro", 1},
        {"lite", false, false, false, State::absent, "Model not downloaded", absent, "Download Vantrel AI Lite", 0},
        {"", false, false, false, State::absent, "Model not downloaded", absent, "Download Vantrel AI Pro", std::nullopt},
        {"lite", true, false, false, State::ready, "Model ready", "Vantrel AI Lite is cached and ready.", "", 0},
        // The other tier on disk still lets the selected one be downloaded.
        {"pro", true, false, false, State::absent, "Model ready", "Vantrel AI Lite is cached and ready.", "Download Vantrel AI Pro", 1},
        {"lite", false, true, false, State::absent, "Model ready", "Vantrel AI Pro is cached and ready.", "Download Vantrel AI Lite", 0},
        {"pro", true, true, false, State::ready, "Model ready", "Vantrel AI Pro is cached and ready.", "", 1},
        {"pro", false, false, true, State::downloading, "Model not downloaded", absent, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.lite ? " lite" : "") + (c.pro ? " pro" : "") + (c.downloading ? " dl" : ""));
        const auto card = localModelCard(c.stored, {c.lite, c.pro, c.downloading, 0.0, true});
        EXPECT_EQ(card.state, c.state);
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.subtitle, c.subtitle);
        EXPECT_EQ(card.showDownload, *c.button != '\0');
        if (card.showDownload) {
            EXPECT_EQ(card.downloadTitle, c.button);
        }
        EXPECT_EQ(card.tierIndex, c.index);
        EXPECT_EQ(card.tierPickerEnabled, !c.downloading);
    }
    EXPECT_FALSE(localModelCard("pro", {false, false, false, 0.0, false}).downloadEnabled);
}

TEST(LearnedCorrections, DetailLineAndPercentages) {
    struct Case { double confidence; int percent; };
    for (auto c : {Case{0.65, 65}, Case{0.8, 80}, Case{0.9500000000000001, 95}, Case{0.65 + 0.15 + 0.15, 95},
                   Case{1.0, 100}, Case{1.7, 100}, Case{-0.2, 0}, Case{std::nan(""), 0}}) {
        EXPECT_EQ(confidencePercent(c.confidence), c.percent) << c.confidence;
    }
    LearnedCorrection c;
    c.count = 3;
    c.source = CorrectionSource::historyEdit;
    c.confidence = 0.95;
    EXPECT_EQ(correctionDetail(c), "Seen 3x • History • confidence 95%");
}

class Downloads : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
    AppState state;
    std::shared_ptr<testing::FakeLocalModel> model = std::make_shared<testing::FakeLocalModel>();
    std::shared_ptr<LocalModelDownloads> downloads = std::make_shared<LocalModelDownloads>(model, state);
    int changes = 0;
    std::vector<double> seen;
    void SetUp() override {
        downloads->observe([this] {
            ++changes;
            if (downloads->state().downloading) seen.push_back(downloads->state().progress);
        });
    }
};

TEST_F(Downloads, RunsOffTheCallerAndStoresTheOutcomeOnce) {
    int announced = 0;
    platform::ObserverRegistration reg(platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::appSettingsChanged),
                                                        [&](const platform::Notification&) { ++announced; }));
    EXPECT_EQ(downloads->start(LocalModelTier::lite), LocalModelDownloads::Start::started);
    EXPECT_TRUE(model->downloads.empty());  // nothing ran on the caller's thread
    EXPECT_TRUE(downloads->state().downloading);
    // A second press, from this page or a rebuilt one, never restarts it.
    EXPECT_EQ(downloads->start(LocalModelTier::lite), LocalModelDownloads::Start::alreadyRunning);
    EXPECT_TRUE(downloads->facts().downloading);
    platform.loop->runUntilIdle();
    EXPECT_EQ(model->downloads.size(), 1u);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.25, 0.5, 1.0}));
    EXPECT_FALSE(downloads->state().downloading);
    EXPECT_FALSE(downloads->state().error);
    EXPECT_TRUE(state.settings().localModelDownloaded);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(localModelCard("lite", downloads->facts()).state, State::ready);
}

TEST_F(Downloads, FailureAndMemoryRefusalShowTheirTextAndStoreNothing) {
    model->failure = "Downloaded model failed integrity check";
    downloads->start(LocalModelTier::pro);
    platform.loop->runUntilIdle();
    EXPECT_EQ(downloads->state().error, "Downloaded model failed integrity check");
    EXPECT_FALSE(state.settings().localModelDownloaded);
    EXPECT_EQ(localModelCard("pro", downloads->facts()).state, State::absent);

    model->memory = false;
    EXPECT_EQ(downloads->start(LocalModelTier::pro), LocalModelDownloads::Start::refusedForMemory);
    EXPECT_EQ(downloads->state().error, "Vantrel AI Pro requires 8 GB RAM minimum. Choose a supported model size.");
    EXPECT_FALSE(downloads->state().downloading);
    EXPECT_EQ(model->downloads.size(), 1u);

    // The next accepted start clears the notice.
    model->memory = true;
    model->failure.reset();
    downloads->start(LocalModelTier::pro);
    EXPECT_FALSE(downloads->state().error);
}

TEST_F(Downloads, TrackerGoneBeforeTheWorkerReportsIsSafe) {
    downloads->start(LocalModelTier::pro);
    downloads.reset();
    platform.loop->runUntilIdle();
    EXPECT_FALSE(state.settings().localModelDownloaded);
}

TEST(SettingsReset, LiveSettingsBecomeDefaultsKeepingTheUsersTexts) {
    platform::memory::MemoryPlatform platform;
    AppState state;
    AppSettings changed = state.settings();
    changed.showOverlay = false;
    changed.historyRetentionDays = -1;
    changed.safeModeEnabled = true;
    changed.snippets.push_back(Snippet{});
    changed.snippets.back().cue = "addr";
    state.setSettings(changed);
    platform.defaults->setString("learnedCorrections", "kept");
    state.setOnboardingComplete(true);

    int announced = 0;
    platform::ObserverRegistration reg(platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::appSettingsChanged),
                                                        [&](const platform::Notification&) { ++announced; }));
    resetAllSettings(state, *platform.defaults);
    const AppSettings now = state.settings();
    EXPECT_TRUE(now.showOverlay);
    EXPECT_EQ(now.historyRetentionDays, -1) << "a reset never shortens what history keeps";
    EXPECT_FALSE(now.safeModeEnabled);
    ASSERT_EQ(now.snippets.size(), 1u);
    EXPECT_EQ(now.snippets[0].cue, "addr");
    EXPECT_EQ(announced, 1);
    // Saved: a fresh load reads the defaults.
    EXPECT_TRUE(AppSettings::load().showOverlay);
    EXPECT_EQ(platform.defaults->stringForKey("preferencesSelectedSection"), "general");
    EXPECT_EQ(platform.defaults->stringForKey("learnedCorrections"), "kept");
    EXPECT_TRUE(state.isOnboardingComplete());
}

// A reset gives what a new document gets on this machine (no system model: the built-in polishing),
// leaves the shortcuts for the host to move, and keeps the saved texts another process wrote a
// moment ago.
TEST(SettingsReset, GivesThisMachinesFirstRunValuesOnTheDocumentAsStored) {
    platform::memory::MemoryPlatform platform;
    AppState state;
    state.updateSetting(&AppSettings::transcribeShortcut, std::string("control+option+d"));
    state.updateSetting(&AppSettings::postProcessProviderId, std::string(kLocalModelProviderId));

    AppSettings imported = AppSettings::load();
    imported.snippets.push_back(Snippet{});
    imported.snippets.back().cue = "imported";
    imported.save();

    resetAllSettings(state, *platform.defaults);
    const AppSettings stored = AppSettings::load();
    EXPECT_EQ(stored.postProcessProviderId, kRuleBasedProviderId);
    EXPECT_EQ(stored.transcribeShortcut, "control+option+d");
    ASSERT_EQ(stored.snippets.size(), 1u);
    EXPECT_EQ(stored.snippets[0].cue, "imported");
    EXPECT_EQ(state.settings().postProcessProviderId, kRuleBasedProviderId);
}

}  // namespace
}  // namespace vantrel::ui::settings
