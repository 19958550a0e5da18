#include "AppStateFakes.h"

#include "app/AppState.h"
#include "app/KeptAsideNotice.h"
#include "app/StorageFailureNotice.h"
#include "platform/linux/core/JsonFileUserDefaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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

namespace {

// A launch over a real defaults file and an archive holding entries 200 and 5 days old.
struct LaunchOverFile : AppStateHarness {
    fs::path folder;
    fs::path file;
    std::vector<AlertDescriptor> told;

    LaunchOverFile() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-fresh-settings-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        file = folder / "defaults.json";
        KeptAsideNotice::installShared(
            std::make_shared<KeptAsideNotice>([this](AlertDescriptor a) { told.push_back(std::move(a)); }));
    }
    ~LaunchOverFile() {
        KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(nullptr));
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // A new process: its own copy of the file, its own notice.
    void launch() {
        auto defaults = std::make_shared<platform::JsonFileUserDefaults>(file);
        platform::Platform::update([&](platform::Services& s) { s.defaults = defaults; });
        KeptAsideNotice::installShared(
            std::make_shared<KeptAsideNotice>([this](AlertDescriptor a) { told.push_back(std::move(a)); }));
        AppState state(dependencies());
        state.startup();
    }
};

}  // namespace

// The settings document lost (a damaged or emptied file, no file at all, a retention an import
// could not give) beside history the user kept: nothing is deleted, since the lost document may have
// said "Forever", and the user is told once. A new user, with no history, keeps 90 days.
TEST(SettingsStartedAfresh, HistoryIsKeptUntilTheUserChoosesAndTheyAreToldOnce) {
    const std::string kept =
        R"({"historyRetentionDays":-1,"snippets":[{"id":"S","title":"My signature","cue":"my signature","content":"Best"}]})";
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> before;
        bool history;
        std::int64_t retention;
        const char* title;  // none: nobody is told
        const char* says;
    } cases[] = {
        {"damaged file",
         [&](const fs::path& file) {
             platform::JsonFileUserDefaults(file).setData("appSettings", bytesOf(kept));
             const auto whole = fs::file_size(file);
             fs::resize_file(file, whole / 2);
         },
         true, -1, "Settings could not be read", "defaults.json.corrupt-"},
        {"emptied file", [](const fs::path& file) { std::ofstream{file}; }, true, -1, "Settings could not be read",
         "empty and started with its default settings"},
        {"no file", [](const fs::path&) {}, true, -1, "Settings were not found", "found your history but no settings,"},
        {"import whose retention was refused",
         [](const fs::path& file) {
             platform::JsonFileUserDefaults(file).setData("appSettings",
                                                          bytesOf(R"({"historyRetentionDays":"ninety"})"));
         },
         true, -1, "Some settings were reset", "no history entry is deleted until you choose"},
        {"new user", [](const fs::path&) {}, false, 90, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOverFile launch;
        c.before(launch.file);
        if (c.history) {
            launch.history->addEntry(200);
            launch.history->addEntry(5);
        }
        launch.launch();
        EXPECT_EQ(launch.history->entries.size(), c.history ? 2u : 0u) << "nothing deleted";
        EXPECT_EQ(launch.history->retentionCalls, (std::vector<std::optional<std::int64_t>>{c.retention}));
        ASSERT_EQ(launch.told.size(), c.title ? 1u : 0u);
        if (c.title) {
            EXPECT_EQ(launch.told[0].title, c.title);
            EXPECT_NE(launch.told[0].message.find(c.says), std::string::npos) << launch.told[0].message;
            EXPECT_NE(launch.told[0].message.find("no history entry is deleted until you choose"), std::string::npos)
                << launch.told[0].message;
        }

        // The next launch reads the retention kept, deletes nothing and says nothing more.
        launch.launch();
        EXPECT_EQ(launch.history->entries.size(), c.history ? 2u : 0u);
        EXPECT_EQ(launch.history->retentionCalls.back(), c.retention);
        EXPECT_EQ(launch.told.size(), c.title ? 1u : 0u);
    }
}

// The file emptied (": > defaults.json") or made unreadable while Vantrel runs: the document it
// holds (a saved text, a clipboard choice, a retention, the finished onboarding) goes back to the
// file, the damaged bytes are kept if there are any, and the user is told.
TEST_F(SharedSettingsFile, AFileDamagedWhileRunningGetsTheHeldDocumentBack) {
    for (const std::string damage : {std::string(), std::string("{\"appSettings\": {\"$da")}) {
        SCOPED_TRACE(damage.empty() ? "emptied" : "unreadable");
        std::vector<AlertDescriptor> told;
        KeptAsideNotice::installShared(
            std::make_shared<KeptAsideNotice>([&](AlertDescriptor a) { told.push_back(std::move(a)); }));
        AppState state(dependencies());
        state.startup();
        state.setOnboardingComplete(true);
        Snippet signature;
        signature.id = "S";
        signature.title = "My signature";
        signature.cue = "my signature";
        signature.content = "Best";
        state.updateSetting(&AppSettings::snippets, std::vector<Snippet>{signature});
        state.updateSetting(&AppSettings::clipboardHandling, ClipboardHandling::preserveContent);
        state.updateSetting(&AppSettings::historyRetentionDays, std::optional<std::int64_t>(30));

        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        platform.loop->advance(platform::Duration{AppState::kStoredSettingsCheckInterval});

        // What a relaunch reads.
        const AppSettings stored = onDisk();
        ASSERT_EQ(stored.snippets.size(), 1u);
        EXPECT_EQ(stored.snippets[0].title, "My signature");
        EXPECT_EQ(stored.clipboardHandling, ClipboardHandling::preserveContent);
        EXPECT_EQ(stored.historyRetentionDays, 30);
        EXPECT_TRUE(platform::JsonFileUserDefaults(file).boolForKey("isOnboardingComplete"));
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), damage.empty() ? 0u : 1u) << "no empty copy is kept";
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, "Settings file was damaged");
        EXPECT_NE(told[0].message.find("wrote back the settings it holds"), std::string::npos) << told[0].message;
        if (!damage.empty()) {
            EXPECT_NE(told[0].message.find(aside[0].string()), std::string::npos) << told[0].message;
            fs::remove(aside[0]);
        }
        platform.loop->advance(platform::Duration{AppState::kStoredSettingsCheckInterval * 2});
        EXPECT_EQ(told.size(), 1u) << "told once";
        EXPECT_TRUE(alerts.empty()) << "nothing failed to save";
    }
    KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(nullptr));
}
