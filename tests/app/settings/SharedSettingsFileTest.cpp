#include "AppStateFakes.h"

#include "app/AppState.h"
#include "app/StorageFailureNotice.h"
#include "platform/linux/core/JsonFileUserDefaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace vantrel;
using namespace vantrel::testing;
namespace fs = std::filesystem;

namespace {

platform::Bytes bytesOf(const std::string& text) { return platform::Bytes(text.begin(), text.end()); }

// The application's state over a real defaults file, and vantrel-cli as a second writer of the
// same file: each with its own copy, as two processes have.
struct SharedSettingsFile : ::testing::Test, AppStateHarness {
    fs::path folder;
    fs::path file;
    std::shared_ptr<platform::JsonFileUserDefaults> appDefaults;
    std::vector<AlertDescriptor> alerts;

    SharedSettingsFile() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-shared-settings-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        file = folder / "defaults.json";
        appDefaults = std::make_shared<platform::JsonFileUserDefaults>(file);
        platform::Platform::update([&](platform::Services& s) { s.defaults = appDefaults; });
        StorageFailureNotice::installShared(
            std::make_shared<StorageFailureNotice>([this](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
    }
    ~SharedSettingsFile() override {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
    }

    // `vantrel-cli settings import`: the document's bytes, stored as they are.
    void importWithCli(const AppSettings& settings) {
        platform::JsonFileUserDefaults cli(file);
        cli.setData("appSettings", bytesOf(settings.encode()));
    }
    AppSettings onDisk() const {
        const auto bytes = platform::JsonFileUserDefaults(file).data("appSettings");
        return AppSettings::decode(std::string(bytes->begin(), bytes->end()));
    }
};

}  // namespace

// An import made while the application runs survives the application's next writes (the recent
// terms a dictation stores, a setting changed in a window) and takes effect without a restart.
TEST_F(SharedSettingsFile, AnImportWhileTheAppRunsIsKeptAndTakesEffect) {
    AppState state(dependencies());
    state.startup();
    SettingsChangeRecorder recorder;
    state.updateSetting(&AppSettings::showOverlay, false);

    AppSettings imported = onDisk();
    imported.overlayPosition = OverlayPosition::top;
    imported.selectedLanguage = "fr-FR";
    importWithCli(imported);

    // The dictation: its recent terms, then a setting of its own.
    appDefaults->setValue("workflowMemory.recentTerms", nlohmann::json::array({"kubernetes"}));
    state.updateSetting(&AppSettings::previewBeforePaste, true);

    const AppSettings stored = onDisk();
    EXPECT_EQ(stored.overlayPosition, OverlayPosition::top);
    EXPECT_EQ(stored.selectedLanguage, "fr-FR");
    EXPECT_FALSE(stored.showOverlay);
    EXPECT_TRUE(stored.previewBeforePaste);
    EXPECT_EQ(state.settings().overlayPosition, OverlayPosition::top);
    EXPECT_EQ(state.settings().selectedLanguage, "fr-FR");
    EXPECT_EQ(platform::JsonFileUserDefaults(file).value("workflowMemory.recentTerms"), nlohmann::json::array({"kubernetes"}));
    EXPECT_TRUE(alerts.empty());
}

// With no write of its own, the application notices the import within one check interval.
TEST_F(SharedSettingsFile, TheRunningAppPicksUpAnImportOnItsOwn) {
    AppState state(dependencies());
    state.startup();
    SettingsChangeRecorder recorder;
    AppSettings imported = state.settings();
    imported.audioFeedbackStyle = AudioFeedbackStyle::soft;
    importWithCli(imported);

    platform.loop->advance(platform::Duration{AppState::kStoredSettingsCheckInterval / 2});
    EXPECT_EQ(recorder.count(), 0u);
    platform.loop->advance(platform::Duration{AppState::kStoredSettingsCheckInterval});
    EXPECT_EQ(state.settings().audioFeedbackStyle, AudioFeedbackStyle::soft);
    EXPECT_EQ(recorder.count(), 1u);
    platform.loop->advance(platform::Duration{AppState::kStoredSettingsCheckInterval * 3});
    EXPECT_EQ(recorder.count(), 1u) << "an unchanged file is not announced again";
}

// A save that cannot be stored is said once, in the app, with its reason; the change still holds
// for this run and is stored by the first save that succeeds.
TEST_F(SharedSettingsFile, AFailedSaveIsToldOnceWithItsReason) {
    file = folder / "config" / "defaults.json";
    appDefaults = std::make_shared<platform::JsonFileUserDefaults>(file);
    platform::Platform::update([&](platform::Services& s) { s.defaults = appDefaults; });
    AppState state(dependencies());
    state.updateSetting(&AppSettings::showOverlay, false);
    // The folder replaced by a file: no write can succeed, whoever runs the test.
    fs::rename(folder / "config", folder / "away");
    std::ofstream(folder / "config") << "not a folder";
    state.updateSetting(&AppSettings::showTrayIcon, false);
    state.updateSetting(&AppSettings::showTrayIcon, true);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Settings cannot be saved");
    EXPECT_NE(alerts[0].message.find("cannot create"), std::string::npos) << alerts[0].message;
    EXPECT_TRUE(platform.log->contains("Settings not saved: User defaults not saved: cannot create "));
    EXPECT_TRUE(state.settings().showTrayIcon);

    fs::remove(folder / "config");
    fs::rename(folder / "away", folder / "config");
    state.updateSetting(&AppSettings::previewBeforePaste, true);
    EXPECT_TRUE(onDisk().previewBeforePaste);
    EXPECT_FALSE(onDisk().showOverlay);
    EXPECT_EQ(alerts.size(), 1u);
}
