/*
 * Checks that settings written through AppState reach the stored document and are announced. The
 * fixture builds a fresh state for each test and counts two things independently: saves, as seen
 * by the fake defaults, and settings notifications, as seen by an observer. A recorder created
 * inside a test also keeps the stored document as it stood at each announcement, which lets a test
 * check order as well as totals.
 */
#include "AppStateFakes.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

struct SettingsWriters : ::testing::Test, AppStateHarness {
    std::unique_ptr<AppState> state;
    int settingsChanges = 0;
    int savesAtLaunch = 0;

    void SetUp() override {
        state = std::make_unique<AppState>(dependencies());
        state->addObserver([this](AppState::Property p) {
            if (p == AppState::Property::settings) ++settingsChanges;
        });
        // Taken after construction, so saves made while the state is being built are left out of
        // saves().
        savesAtLaunch = defaults->settingsSaves;
    }
    int saves() const { return defaults->settingsSaves - savesAtLaunch; }
};

}  // namespace

TEST_F(SettingsWriters, EachWriteSavesOnceAndAnnouncesOnce) {
    SettingsChangeRecorder recorder;
    state->updateSetting(&AppSettings::showOverlay, false);
    state->updateSetting(&AppSettings::refinementTone, RefinementTone::casual);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(recorder.count(), 2u);
    EXPECT_EQ(settingsChanges, 2);
    // Each announcement comes after its save.
    EXPECT_EQ(nlohmann::json::parse(recorder.storedAtEachChange[0])["showOverlay"], false);
    // The first snapshot still has the old tone although the second write has already run, so the
    // two writes were stored and announced separately, not batched.
    EXPECT_EQ(nlohmann::json::parse(recorder.storedAtEachChange[0])["refinementTone"], "Professional");
    const auto stored = storedDocument();
    EXPECT_EQ(stored["showOverlay"], false);
    EXPECT_EQ(stored["refinementTone"], "Casual");
}

TEST_F(SettingsWriters, WritingTheSameValueStillSavesAndAnnounces) {
    SettingsChangeRecorder recorder;
    state->updateSetting(&AppSettings::postProcessEnabled, true);
    state->updateSetting(&AppSettings::postProcessEnabled, true);
    // Replacing the whole settings object with an equal one counts like a single-field write,
    // giving the third save.
    state->setSettings(state->settings());
    EXPECT_EQ(saves(), 3);
    EXPECT_EQ(recorder.count(), 3u);
    EXPECT_EQ(settingsChanges, 3);
}

TEST_F(SettingsWriters, EveryValueKind) {
    state->updateSetting(&AppSettings::historyRetentionDays, -1);
    EXPECT_EQ(storedDocument()["historyRetentionDays"], -1);
    EXPECT_EQ(AppSettings::load().historyRetentionDays, -1);
    // No value is distinct from -1: it reads back as null, not as a number.
    state->updateSetting(&AppSettings::historyRetentionDays, std::nullopt);
    EXPECT_TRUE(storedDocument()["historyRetentionDays"].is_null());

    state->updateSetting(&AppSettings::localModelTier, "lite");
    state->updateSetting(&AppSettings::localModelIdleUnloadMinutes, 30);
    state->updateSetting(&AppSettings::fontSizeScale, FontSizeScale::large);
    state->updateSetting(&AppSettings::protectedWords, std::vector<std::string>{"Vantrel", "PulseAudio"});
    Snippet snippet;
    snippet.id = "S";
    snippet.title = "Sig";
    snippet.cue = "sig";
    snippet.content = "Regards";
    state->updateSetting(&AppSettings::snippets, std::vector<Snippet>{snippet});

    const auto stored = storedDocument();
    // The stored key differs from the field name localModelTier, so renaming either must keep this
    // mapping.
    EXPECT_EQ(stored["mlTamrinModelSize"], "lite");
    EXPECT_EQ(stored["mlTamrinIdleUnloadMinutes"], 30);
    EXPECT_EQ(stored["fontSizeScale"], "Large");
    EXPECT_EQ(stored["protectedWords"], nlohmann::json({"Vantrel", "PulseAudio"}));
    EXPECT_EQ(stored["snippets"][0]["content"], "Regards");
    // Two retention writes plus the five after them.
    EXPECT_EQ(saves(), 7);
    // The rest of the document is untouched by single-field writes.
    EXPECT_EQ(stored["transcribeShortcut"], "option+space");
}
