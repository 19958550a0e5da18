// The real application on the test desktop: its first launch installs the default library into the
// settings document it keeps under the user's configuration folder.
#include "platform/linux/core/JsonFileUserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The folder the application keeps its files in, removed with them when the test ends.
struct Home {
    fs::path root;
    ~Home() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// The application, ended as a logout ends it (SIGTERM) and waited for: it writes into its home
// until it has exited, so it must end before the home is removed.
struct Launched {
    pid_t pid = -1;
    // The exit status (128 + signal when one ended it); nothing when it had to be killed.
    std::optional<int> end() {
        if (pid <= 0) return std::nullopt;
        const pid_t ending = std::exchange(pid, -1);
        ::kill(ending, SIGTERM);
        int raw = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(ending, &raw, WNOHANG) == ending)
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(ending, SIGKILL);
        ::waitpid(ending, nullptr, 0);
        return std::nullopt;
    }
    ~Launched() { end(); }
};

TEST(FirstLaunchLibrary, TheApplicationInstallsTheDefaultSavedTextsAndModes) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs on the desktop scripts/test starts";
    const fs::path root = fs::temp_directory_path() / ("vantrel-first-launch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"config", "data", "cache"}) fs::create_directories(root / d);

    const Home home{root};
    Launched app;  // ends before the home goes
    app.pid = ::fork();
    ASSERT_GE(app.pid, 0);
    if (app.pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        ::execl(VANTREL_APP, VANTREL_APP, static_cast<char*>(nullptr));
        ::_exit(127);
    }

    const fs::path file = root / "config" / "Vantrel" / "defaults.json";
    std::optional<nlohmann::json> settings;
    std::optional<nlohmann::json> snippetVersion, modeVersion;
    for (int i = 0; i < 300 && !(settings && snippetVersion && modeVersion); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fs::exists(file)) continue;
        platform::JsonFileUserDefaults defaults(file);
        snippetVersion = defaults.value("VantrelDefaultSnippetLibraryVersion");
        modeVersion = defaults.value("VantrelDefaultInstalledStyleLibraryVersion");
        if (auto data = defaults.data("appSettings")) {
            auto parsed = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
            if (!parsed.is_discarded() && parsed.contains("snippets") && !parsed["snippets"].empty()) settings = parsed;
        }
    }
    ASSERT_TRUE(settings) << "no saved texts in " << file;
    EXPECT_EQ(*snippetVersion, 3);
    EXPECT_EQ(*modeVersion, 1);
    ASSERT_EQ((*settings)["snippets"].size(), 8u);
    EXPECT_EQ((*settings)["snippets"][0]["cue"], "my signature");
    EXPECT_EQ((*settings)["rewriteModes"].size(), 6u);
    EXPECT_EQ(app.end(), 0);
}

}  // namespace
}  // namespace vantrel
