// What the user keeps survives on build/vantrel as a user runs it: a reset of the settings, a
// settings document with a value this version does not know, a settings import made while the
// application runs, a settings file damaged before a launch or emptied while it runs, and an
// imported shortcut Vantrel must refuse.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "support/OddPath.h"
#include "support/ReadOnlyPath.h"
#include "support/TestFileSystems.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

using namespace vantrel::desktop;
using namespace vantrel::desktop::accessible;

namespace {

constexpr const char* kSentence = "please send the quarterly report to the finance team before noon today";

class SettingsStoreDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
        atspi_init();
    }

    // The application on the bus, its main window up and the AI setup prompt of a machine without
    // a language model answered "Later", as a user does.
    static Node application(DesktopSession& app) {
        Node vantrel;
        EXPECT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << "not on the accessibility bus\n"
                                                                                  << app.log();
        if (waitFor([&] { return bool(find(vantrel, "Later", ATSPI_ROLE_PUSH_BUTTON)); }, Seconds{5}))
            activate(vantrel, "Later", ATSPI_ROLE_PUSH_BUTTON);
        waitFor([&] { return !find(vantrel, "Later", ATSPI_ROLE_PUSH_BUTTON); }, Seconds{5});
        return vantrel;
    }

    // Where the first visible window whose title matches `title` (and at least `minWidth` wide)
    // stands in the window manager's stacking order, bottom first; nothing when none is shown.
    static std::optional<std::size_t> stackingPosition(const std::string& title, int minWidth = 0) {
        std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '" + title + "'"));
        std::istringstream stacking(shellOutput("xprop -root _NET_CLIENT_LIST_STACKING"));
        std::vector<unsigned long> order;
        for (std::string word; stacking >> word;)
            if (word.starts_with("0x")) order.push_back(std::stoul(word, nullptr, 16));
        for (std::string id; std::getline(ids, id);) {
            if (id.empty()) continue;
            const auto geometry = shellOutput("xdotool getwindowgeometry " + id);
            const auto at = geometry.find("Geometry: ");
            if (at == std::string::npos || std::atoi(geometry.c_str() + at + 10) < minWidth) continue;
            const auto found = std::find(order.begin(), order.end(), std::stoul(id));
            if (found != order.end()) return static_cast<std::size_t>(found - order.begin());
        }
        return std::nullopt;
    }

    // A saved text and a rewrite mode of the user's own, in the stored document's shape.
    static nlohmann::json usersLibrary() {
        return {{"snippets", nlohmann::json::array({{{"id", "0D7C3A52-2F4B-4B8E-9A57-1A2B3C4D5E6F"},
                                                       {"title", "Project Alpha sign-off"},
                                                       {"cue", "alpha sign off"},
                                                       {"content", "Best, the Alpha team"},
                                                       {"category", "General"},
                                                       {"isEnabled", true}}})},
                {"rewriteModes", nlohmann::json::array({{{"id", "C0FFEE00-0000-4000-8000-000000000001"},
                                                           {"name", "Pirate voice"},
                                                           {"prompt", "Rewrite it as a pirate would say it."},
                                                           {"isEnabled", true},
                                                           {"icon", "sparkles"}}})}};
    }
};

// An import that changes the dictation shortcut while the application runs: the new keys dictate at
// once and the old ones are let go, as after a change in Settings.
TEST_F(SettingsStoreDesktop, AShortcutChangedByAnImportWorksAtOnce) {
    DesktopSession app;
    app.start();
    app.importSettings({{"transcribeShortcut", "control+option+d"}});
    ASSERT_TRUE(app.waitForLog("Shortcut for dictate changed to control+option+d", Seconds{10})) << app.log();

    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav);
    EXPECT_FALSE(field.waitForText(Seconds{30}).empty()) << app.log();
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.historyCount(), 1);

    // Alt+Space belongs to the desktop again: pressing it starts nothing.
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(app.historyCount(), 1) << app.log();
}

}  // namespace

// Retention "Forever", entries 200 days old, "Reset all settings" pressed: the entries stay, the
// retention stays, the other settings are back to their defaults.
TEST_F(SettingsStoreDesktop, ResetKeepsTheRetentionAndTheHistory) {
    DesktopSession::Options options;
    options.settings = {{"historyRetentionDays", -1}, {"overlayPosition", "Top"}};
    DesktopSession app(options);
    app.addHistoryRow("a dictation from two hundred days ago", 200);
    app.addHistoryRow("another old dictation", 210);
    app.start();
    ASSERT_EQ(app.historyCount(), 2);

    Node vantrel = application(app);
    ASSERT_TRUE(click(vantrel, "Settings")) << dump(vantrel);
    ASSERT_TRUE(click(vantrel, "Advanced")) << dump(vantrel);
    ASSERT_TRUE(activate(vantrel, "Reset all settings", ATSPI_ROLE_PUSH_BUTTON)) << dump(vantrel);
    ASSERT_TRUE(activate(vantrel, "Reset", ATSPI_ROLE_PUSH_BUTTON)) << dump(vantrel);

    ASSERT_TRUE(waitFor([&] { return app.storedSettings().value("overlayPosition", "") == "Bottom"; }, Seconds{10}))
        << app.storedSettings().dump();
    EXPECT_EQ(app.storedSettings()["historyRetentionDays"], -1);
    EXPECT_EQ(app.historyCount(), 2);

    // The next launch applies the retention kept: nothing is deleted either.
    EXPECT_EQ(app.quit(), 0);
    app.start();
    ASSERT_TRUE(app.waitForLog("History database initialized", Seconds{10}));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(app.historyCount(), 2);
}

// A document with a value this version does not know ("Middle") loses that value only: the saved
// texts and modes are on their pages and the retention it holds deletes nothing.
TEST_F(SettingsStoreDesktop, AnUnknownValueCostsOnlyItself) {
    DesktopSession::Options options;
    options.settings = usersLibrary();
    options.settings["historyRetentionDays"] = -1;
    options.settings["overlayPosition"] = "Middle";
    DesktopSession app(options);
    app.addHistoryRow("a dictation from two hundred days ago", 200);
    app.start();

    Node vantrel = application(app);
    ASSERT_TRUE(click(vantrel, "Saved Text")) << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Project Alpha sign-off"); }, Seconds{10})) << dump(vantrel);
    ASSERT_TRUE(click(vantrel, "Rewrite Modes")) << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Pirate voice"); }, Seconds{10})) << dump(vantrel);

    std::this_thread::sleep_for(std::chrono::seconds(2));  // the launch's retention runs on the history queue
    EXPECT_EQ(app.historyCount(), 1);
    EXPECT_TRUE(app.log().find("overlayPosition: not a OverlayPosition value") != std::string::npos) << app.log();
}

// `vantrel-cli settings import` while the application runs, then a dictation (whose recent terms
// and history row the application writes): the imported value stays stored and the application
// uses it.
TEST_F(SettingsStoreDesktop, AnImportWhileRunningSurvivesADictation) {
    DesktopSession app;
    app.start();
    app.importSettings({{"refinementTone", "Casual"}, {"audioFeedbackStyle", "Soft Tap"}});
    ASSERT_TRUE(app.waitForLog("Settings document changed by another process; reloaded", Seconds{10})) << app.log();

    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    EXPECT_FALSE(field.waitForText(Seconds{30}).empty()) << app.log();
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();

    const auto stored = app.storedSettings();
    EXPECT_EQ(stored["refinementTone"], "Casual");
    EXPECT_EQ(stored["audioFeedbackStyle"], "Soft Tap");

    // The main window shows the tone in use.
    Node vantrel = application(app);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Casual"); }, Seconds{10})) << dump(vantrel);
    EXPECT_FALSE(showsText(vantrel, "Professional")) << dump(vantrel);
}

namespace {

fs::path defaultsFile(const DesktopSession& app) { return app.home() / "config" / "Vantrel" / "defaults.json"; }

// The application on the accessibility bus; with built-in polishing chosen there is no setup prompt
// to answer first.
Node onTheBus(const DesktopSession& app) {
    Node vantrel;
    EXPECT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << app.log();
    return vantrel;
}

// Through onboarding as a user who has been through it before: each step's way on, then the last
// step's button.
bool finishOnboarding(const Node& vantrel) {
    auto press = [&](const char* name) {
        return find(vantrel, name, ATSPI_ROLE_PUSH_BUTTON) && activate(vantrel, name, ATSPI_ROLE_PUSH_BUTTON);
    };
    for (int step = 0; step < 20; ++step) {
        if (press("Start Dictating")) return true;
        for (const char* next : {"Set Up Vantrel", "Use Built-in Polishing", "Use", "Continue"})
            if (press(next)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
}

}  // namespace

// defaults.json cut in half (a crash mid-write elsewhere, a full disk) beside history kept
// "Forever": the launch keeps the damaged file aside, deletes nothing and says so. The onboarding
// the lost file no longer marks as done comes first; the notice waits for the main window.
TEST_F(SettingsStoreDesktop, ASettingsFileCutInHalfDeletesNoHistory) {
    DesktopSession::Options options;
    options.settings = {{"historyRetentionDays", -1}};
    DesktopSession app(options);
    app.addHistoryRow("a dictation from two hundred days ago", 200);
    fs::resize_file(defaultsFile(app), fs::file_size(defaultsFile(app)) / 2);
    app.start();
    ASSERT_TRUE(app.waitForLog("Settings started afresh: Vantrel could not read its settings file", Seconds{10}))
        << app.log();
    EXPECT_NE(app.log().find("The damaged file is kept as " + defaultsFile(app).string() + ".corrupt-"),
              std::string::npos)
        << app.log();

    Node vantrel = onTheBus(app);
    ASSERT_TRUE(waitFor([&] { return showsText(vantrel, "Welcome to Vantrel"); }, Seconds{20})) << dump(vantrel);
    ASSERT_TRUE(finishOnboarding(vantrel)) << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Settings could not be read"); }, Seconds{10}))
        << dump(vantrel);

    std::this_thread::sleep_for(std::chrono::seconds(2));  // the launch's retention runs on the history queue
    EXPECT_EQ(app.historyCount(), 1) << app.log();
    EXPECT_EQ(app.storedSettings()["historyRetentionDays"], -1);
}

// defaults.json made a FIFO nobody writes to: the launch waits on nothing, moves the pipe aside,
// starts with its window and says so; SIGTERM ends it.
TEST_F(SettingsStoreDesktop, ASettingsFileThatIsAPipeIsMovedAsideAndTheLaunchGoesOn) {
    DesktopSession app;
    fs::remove(defaultsFile(app));
    ASSERT_EQ(::mkfifo(defaultsFile(app).c_str(), 0600), 0);
    app.start();
    ASSERT_TRUE(app.waitForLog("Settings started afresh: Vantrel could not read its settings file", Seconds{10}))
        << app.log();
    EXPECT_NE(app.log().find("(it is a named pipe (FIFO), not a file)"), std::string::npos) << app.log();
    bool pipeKept = false;
    for (const auto& e : fs::directory_iterator(defaultsFile(app).parent_path()))
        pipeKept |= e.path().filename().string().starts_with("defaults.json.corrupt-") && e.is_fifo();
    EXPECT_TRUE(pipeKept);

    Node vantrel = onTheBus(app);
    ASSERT_TRUE(waitFor([&] { return showsText(vantrel, "Welcome to Vantrel"); }, Seconds{20})) << dump(vantrel);
    // The notice comes up over the onboarding; the user goes on with the setup without answering
    // it, and it is still there over the main window that takes the onboarding's place.
    ASSERT_TRUE(waitFor([&] { return showsText(vantrel, "Settings could not be read"); }, Seconds{10}))
        << dump(vantrel);
    ASSERT_TRUE(finishOnboarding(vantrel)) << dump(vantrel);
    ASSERT_TRUE(waitFor([&] { return !showsText(vantrel, "Welcome to Vantrel"); }, Seconds{10})) << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Settings could not be read"); }, Seconds{10}))
        << dump(vantrel);
    saveScreenshot("settings-file-is-a-pipe");
    EXPECT_EQ(app.quit(), 0);
    EXPECT_TRUE(fs::is_regular_file(defaultsFile(app)));
}

// ": > defaults.json" while Vantrel runs with a saved text: Vantrel writes back what it holds and
// says so; quit and relaunch find the saved text, the settings and the finished onboarding.
TEST_F(SettingsStoreDesktop, ASettingsFileEmptiedWhileRunningLosesNothing) {
    DesktopSession::Options options;
    options.settings = usersLibrary();
    options.settings["clipboardHandling"] = "Preserve content";
    options.settings["historyRetentionDays"] = 30;
    DesktopSession app(options);
    app.start();
    Node vantrel = onTheBus(app);
    std::ofstream(defaultsFile(app), std::ios::trunc).close();
    ASSERT_TRUE(
        app.waitForLog("was emptied while Vantrel was running. Vantrel wrote back the settings it holds", Seconds{10}))
        << app.log();
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Settings file was damaged"); }, Seconds{10})) << dump(vantrel);
    EXPECT_EQ(app.quit(), 0);

    app.start();
    const auto stored = app.storedSettings();
    EXPECT_EQ(stored["snippets"][0]["title"], "Project Alpha sign-off");
    EXPECT_EQ(stored["clipboardHandling"], "Preserve content");
    EXPECT_EQ(stored["historyRetentionDays"], 30);
    vantrel = onTheBus(app);
    ASSERT_TRUE(click(vantrel, "Saved Text")) << "the main window, not onboarding\n" << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Project Alpha sign-off"); }, Seconds{10})) << dump(vantrel);
}

// `vantrel-cli settings import` of a bare "q" as the dictation shortcut, then a launch: q keeps
// typing q in other programs, Alt+Space stays the shortcut (the settings name it again), and the
// app says the stored one was refused.
TEST_F(SettingsStoreDesktop, AnImportedBareLetterIsNeverAGlobalShortcut) {
    DesktopSession::Options options;
    options.settings = {{"transcribeShortcut", "q"}};
    DesktopSession app(options);
    app.start();
    EXPECT_NE(app.log().find("Shortcut q stored for dictate is not used"), std::string::npos) << app.log();
    Node vantrel = onTheBus(app);
    EXPECT_TRUE(waitFor([&] { return showsText(vantrel, "Shortcut Refused"); }, Seconds{10})) << dump(vantrel);
    EXPECT_TRUE(waitFor([&] { return app.storedSettings()["transcribeShortcut"] == "option+space"; }, Seconds{10}));

    TargetField field(app.home());
    DesktopSession::pressKeys("q");
    EXPECT_EQ(field.waitForText(Seconds{10}), "q");
    EXPECT_EQ(app.log().find("startDictation called"), std::string::npos) << app.log();
}

// A data folder that refuses new files (for root, who ignores file modes, it is made immutable):
// the History page lists the entries it holds, and a notice over the main window says that new
// ones cannot be kept.
TEST_F(SettingsStoreDesktop, AReadOnlyDataFolderShowsItsHistoryAndSaysNewEntriesCannotBeSaved) {
    DesktopSession app;
    app.addHistoryRow("a dictation from yesterday", 1);
    app.addHistoryRow("a dictation from last week", 7);
    const vantrel::testing::ReadOnlyPath readOnly(app.dataFolder());
    if (!readOnly) GTEST_SKIP() << readOnly.why();
    app.start();

    Node vantrel;
    ASSERT_TRUE(waitFor([&] { return bool(vantrel = vantrelApplication()); })) << app.log();
    ASSERT_TRUE(waitFor([&] { return showsText(vantrel, "History cannot be saved"); }, Seconds{15})) << dump(vantrel);
    // Over the main window, not hidden behind it: the launch's alert waits for the first window.
    const auto notice = stackingPosition("^History cannot be saved$");
    const auto mainWindow = stackingPosition("^Vantrel$", 300);
    ASSERT_TRUE(notice && mainWindow) << shellOutput("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_GT(*notice, *mainWindow) << "the notice opened behind the main window";
    ASSERT_TRUE(activate(vantrel, "OK", ATSPI_ROLE_PUSH_BUTTON)) << dump(vantrel);

    ASSERT_TRUE(click(vantrel, "History")) << dump(vantrel);
    std::vector<Node> rows;
    EXPECT_TRUE(waitFor(
        [&] {
            rows.clear();
            collect(
                vantrel,
                [](const Node& n) {
                    return n.has(ATSPI_STATE_SHOWING) && n.name().find(" entry from ") != std::string::npos;
                },
                rows);
            return rows.size() == 2;
        },
        Seconds{10}))
        << dump(vantrel);
    EXPECT_FALSE(showsText(vantrel, "No transcriptions yet")) << dump(vantrel);
    EXPECT_EQ(app.quit(), 0);
}

// The settings file is a link into the user's dotfiles, as a dotfile manager leaves it: an import
// and a run (whose launch stores what it migrated) write through it, and it stays a link to the
// same file, whose content changed. A link that is not the user's own to a regular file of theirs is handled as
// before: a dangling one, or one to another user's file, is replaced by a file of Vantrel's at the
// first save (what it named left as it was); one to a FIFO or a device is moved aside and told.
TEST_F(SettingsStoreDesktop, ASettingsFileLinkedToTheUsersOwnFileStaysALink) {
    {
        DesktopSession app;
        const fs::path dotfiles = app.home() / "dotfiles" / "vantrel";
        fs::create_directories(dotfiles);
        fs::rename(defaultsFile(app), dotfiles / "defaults.json");
        fs::create_symlink("../../dotfiles/vantrel/defaults.json", defaultsFile(app));
        app.importSettings({{"refinementTone", "Casual"}});
        ASSERT_TRUE(fs::is_symlink(defaultsFile(app)));
        const auto imported = shellOutput("cat '" + (dotfiles / "defaults.json").string() + "'");
        app.start();
        EXPECT_EQ(app.quit(), 0);

        ASSERT_TRUE(fs::is_symlink(defaultsFile(app)));
        EXPECT_EQ(fs::read_symlink(defaultsFile(app)), "../../dotfiles/vantrel/defaults.json");
        EXPECT_NE(shellOutput("cat '" + (dotfiles / "defaults.json").string() + "'"), imported)
            << "the run saved nothing";
        EXPECT_EQ(app.storedSettings()["refinementTone"], "Casual");
        for (const auto& folder : {dotfiles, defaultsFile(app).parent_path()})
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }

    struct Odd {
        const char* name;
        std::function<bool(const fs::path& target)> make;  // what the link names; false: not for this user
        bool replaced;                                     // by a regular file; else moved aside
    };
    const Odd odds[] = {
        {"a dangling link", [](const fs::path&) { return true; }, true},
        {"a link to another user's file",
         [](const fs::path& target) {
             std::ofstream(target) << R"({"isOnboardingComplete": true})";
             return ::geteuid() == 0 && ::chown(target.c_str(), 65534, 65534) == 0;
         },
         true},
        {"a link to a FIFO", [](const fs::path& target) { return ::mkfifo(target.c_str(), 0600) == 0; }, false},
        {"a link to a device",
         [](const fs::path& target) {
             return ::geteuid() == 0 && ::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
         },
         false},
    };
    for (const auto& odd : odds) {
        SCOPED_TRACE(odd.name);
        DesktopSession app;
        const fs::path target = app.home() / "elsewhere";
        fs::remove(defaultsFile(app));
        if (!odd.make(target)) continue;
        const auto before = vantrel::testing::OddPath::state(target);
        fs::create_symlink(target, defaultsFile(app));
        app.start();
        EXPECT_EQ(app.quit(), 0);
        EXPECT_EQ(vantrel::testing::OddPath::state(target), before) << "what the link names is left as it was";
        if (odd.replaced) {
            EXPECT_EQ(fs::symlink_status(defaultsFile(app)).type(), fs::file_type::regular);
            continue;
        }
        EXPECT_TRUE(app.waitForLog("could not read its settings file", Seconds{1})) << app.log();
        bool linkKept = false;
        for (const auto& e : fs::directory_iterator(defaultsFile(app).parent_path()))
            linkKept |= e.path().filename().string().starts_with("defaults.json.corrupt-") && e.is_symlink();
        EXPECT_TRUE(linkKept);
    }
}

// A data folder on a read-only file system (XDG_DATA_HOME bound read-only; where nothing can be
// mounted it is made to refuse changes another way), with nothing of Vantrel's in it yet: the
// launch says why the log cannot be written, in the file system's words, and that history cannot
// be kept; a dictation is pasted and the notice holds.
TEST_F(SettingsStoreDesktop, AReadOnlyDataFolderSaysWhyAndThatHistoryCannotBeKept) {
    DesktopSession app;
    const fs::path data = app.dataFolder().parent_path();
    fs::remove_all(app.dataFolder());  // the settings import that set the session up logged there
    using vantrel::testing::BindMount;
    std::optional<BindMount> bound(std::in_place, data, data, BindMount::Access::readOnly);
    std::optional<vantrel::testing::ReadOnlyPath> refused;
    std::string cause = std::strerror(EROFS);
    if (!*bound) {
        std::printf("no read-only file system (%s): the folder refuses changes instead\n", bound->why().c_str());
        bound.reset();
        refused.emplace(data);
        if (!*refused) GTEST_SKIP() << refused->why();
        cause = std::strerror(::geteuid() == 0 ? EPERM : EACCES);
    }
    auto vantrel = app.launchAgain("run.txt");  // its log cannot be written: nothing to wait for there
    Node application;
    ASSERT_TRUE(waitFor([&] { return bool(application = vantrelApplication()); }))
        << shellOutput("cat '" + (app.home() / "run.txt.err").string() + "'");
    ASSERT_TRUE(waitFor([&] { return showsText(application, "The log cannot be written"); }, Seconds{20}))
        << dump(application);
    const auto logNotice = shownTextWith(application, "Vantrel cannot write its log file");
    EXPECT_NE(logNotice.find("cannot create the folder " + (app.dataFolder() / "logs").string() + ": " + cause),
              std::string::npos)
        << logNotice;
    EXPECT_EQ(logNotice.find("No such file or directory"), std::string::npos) << logNotice;
    EXPECT_EQ(logNotice.find("Move what stands"), std::string::npos) << logNotice;
    saveScreenshot("read-only-data-folder-log-notice");
    ASSERT_TRUE(activate(application, "OK", ATSPI_ROLE_PUSH_BUTTON)) << dump(application);

    ASSERT_TRUE(waitFor([&] { return showsText(application, "History cannot be saved"); }, Seconds{20}))
        << dump(application);
    const auto historyNotice = shownTextWith(application, "Dictation still works");
    EXPECT_FALSE(historyNotice.empty()) << dump(application);
    EXPECT_NE(historyNotice.find("cannot create the folder " + app.dataFolder().string() + ": " + cause),
              std::string::npos)
        << historyNotice;
    EXPECT_NE(historyNotice.find("new entries are not kept"), std::string::npos) << historyNotice;
    saveScreenshot("read-only-data-folder-history-notice");
    ASSERT_TRUE(activate(application, "OK", ATSPI_ROLE_PUSH_BUTTON)) << dump(application);

    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    EXPECT_FALSE(field.waitForText(Seconds{30}).empty());
    EXPECT_TRUE(vantrel->running());
    EXPECT_EQ(vantrel->stop(SIGTERM, Seconds{20}), 0);
    EXPECT_TRUE(fs::is_empty(data)) << "nothing was made in the read-only folder";
}
