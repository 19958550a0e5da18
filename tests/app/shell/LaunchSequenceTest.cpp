// The delegate's launch, activation and termination with injected services that record calls.
#include "ShellTestFakes.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/KeptAsideNotice.h"
#include "app/PreferencesSection.h"
#include "app/ProviderIds.h"
#include "app/shell/VantrelAppDelegate.h"
#include "dictation/ShortcutParser.h"
#include "dictation/ShortcutService.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedHotKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

class RecordingHistory final : public RecentHistorySource {
public:
    explicit RecordingHistory(std::vector<std::string>& calls) : calls_(calls) {}
    std::vector<RecentTranscription> fetchRecent(std::size_t) override { return {}; }
    void enforceRetention(std::optional<std::int64_t> days) override {
        calls_.push_back("retention " + std::to_string(days.value_or(0)));
    }

private:
    std::vector<std::string>& calls_;
};

KeyCombination combination(std::string_view shortcut) { return *ShortcutParser::parse(shortcut).combination; }

struct LaunchFixture : ::testing::Test {
    MemoryPlatform p;
    std::shared_ptr<MemoryWindowSystem> system = std::make_shared<MemoryWindowSystem>();
    std::shared_ptr<FakeShellWindows> views = std::make_shared<FakeShellWindows>(system);
    std::shared_ptr<ScriptedHotKeys> hotKeys = std::make_shared<ScriptedHotKeys>(p.loop);
    std::vector<std::string> calls;
    std::unique_ptr<AppState> state;
    std::shared_ptr<ShortcutService> shortcuts = ShortcutService::make(hotKeys);
    std::unique_ptr<VantrelAppDelegate> delegate;
    // Runs inside the termination's first step (the display found gone while the panels close).
    std::function<void()> duringEndDictation;
    // What the last pre-warm runs once it has settled; empty until one is asked for.
    std::function<void()> preWarmSettled;

    LaunchFixture() {
        Platform::update([&](Services& s) {
            s.windowSystem = system;
            s.hotKeys = hotKeys;
        });
    }
    // The presenter is the process's: no alert, shown or waiting, outlives its test.
    ~LaunchFixture() override {
        delegate.reset();
        auto& alerts = AlertPresenter::shared();
        while (alerts.current()) alerts.dismiss(alerts.current()->id);
    }
    // What the setup prompt is told about the machine; empty: nothing known.
    std::function<AISetupPrompt::Facts()> setupFacts;

    VantrelAppDelegate& launch(bool onboardingComplete) {
        p.defaults->setBool("isOnboardingComplete", onboardingComplete);
        AppState::Dependencies d;
        d.history = std::make_shared<RecordingHistory>(calls);
        state = std::make_unique<AppState>(d);
        VantrelAppDelegate::Dependencies deps;
        deps.windows = views;
        auto& s = deps.services;
        s.appState = state.get();
        s.shortcuts = shortcuts;
        auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        s.startDictation = record("startDictation");
        s.stopDictation = record("stopDictation");
        s.cancelDictation = record("cancelDictation");
        s.endDictation = [this](bool displayGone) {
            calls.push_back(displayGone ? "endDictation without the display" : "endDictation");
            if (auto during = std::exchange(duringEndDictation, nullptr)) during();
        };
        s.keepClipboard = record("keepClipboard");
        s.requestSpeechAuthorization = [this](std::function<void(bool)> done) {
            calls.push_back("requestSpeechAuthorization");
            done(p.permissions->speech == PermissionStatus::Authorized);
        };
        s.preWarmRecognizer = [this](std::function<void()> settled) {
            calls.push_back("preWarmRecognizer");
            preWarmSettled = std::move(settled);
        };
        s.readEnglishSources = record("readEnglishSources");
        s.publishLocalModelStatus = record("publishLocalModelStatus");
        s.warmUpLocalModel = record("warmUpLocalModel");
        s.unloadLocalModel = record("unloadLocalModel");
        s.stopLocalServer = record("stopLocalServer");
        s.sweepLeftoverRecordings = record("sweepLeftoverRecordings");
        s.setupPromptFacts = setupFacts;
        s.shutdownAudio = record("shutdownAudio");
        s.systemModelAvailable = [this] {
            calls.push_back("systemModelAvailable");
            return false;
        };
        delegate = std::make_unique<VantrelAppDelegate>(std::move(deps));
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    // The launch's own log lines, in order, without their timestamp and tags.
    std::vector<std::string> logLines() const {
        std::vector<std::string> out;
        for (const auto& l : p.log->lines()) out.push_back(l.line.substr(l.line.find("[Vantrel] ") + 10));
        return out;
    }
    std::ptrdiff_t indexOf(const std::vector<std::string>& list, std::string_view text) const {
        auto it = std::find_if(list.begin(), list.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
        return it == list.end() ? -1 : it - list.begin();
    }
};

}  // namespace

TEST_F(LaunchFixture, CompletedOnboardingRunsTheWholeSequenceInOrder) {
    auto& d = launch(true);
    p.loop->runUntilIdle();

    // Retention first (the state's startup), then the model status; the background work (the
    // sweep of leftover recordings among it) follows on the loop.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "retention 90");
    EXPECT_EQ(calls[1], "publishLocalModelStatus");
    EXPECT_GT(indexOf(calls, "sweepLeftoverRecordings"), 1);
    EXPECT_GE(indexOf(calls, "requestSpeechAuthorization"), 0);
    EXPECT_GT(indexOf(calls, "preWarmRecognizer"), indexOf(calls, "requestSpeechAuthorization"));
    EXPECT_TRUE(state->hasIdleUnloadTimer());
    EXPECT_TRUE(d.mainWindow);
    EXPECT_FALSE(d.onboardingWindow);

    const auto log = logLines();
    const std::vector<std::string_view> order = {
        "[INFO] Distribution channel: Direct",
        "[INFO] Default polish: provider=",
        "[INFO] Microphone access: granted",
        "[INFO] Accessibility permission granted",
        "[INFO] Registered 2 global shortcuts",
        "Vantrel started",
    };
    std::ptrdiff_t previous = -1;
    for (auto line : order) {
        const auto at = indexOf(log, line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_EQ(indexOf(log, "[INFO] Speech recognition: authorized") >= 0, true);

    // The local model warms up 5 s after launch, not before.
    EXPECT_EQ(indexOf(calls, "warmUpLocalModel"), -1);
    p.loop->advance(Duration{5.0});
    EXPECT_GE(indexOf(calls, "warmUpLocalModel"), 0);
}

// Where no consent is asked, speech recognition is refused only for a model that cannot be read:
// the launch says which file and why, and pre-warms nothing. A refusal of a consent stays one.
TEST_F(LaunchFixture, ASpeechModelThatCannotBeReadIsSaidAsThatNotAsADeniedPermission) {
    const std::string noModel =
        "The speech model at /usr/share/pocketsphinx/model/en-us/en-us.lm.bin cannot be read: it does not exist";
    const struct {
        const char* name;
        std::string problem;
        std::string said;
    } cases[] = {
        {"a model that cannot be read", noModel, "[WARNING] Speech recognition: unavailable (" + noModel + ")"},
        {"twin: a consent refused", "", "[INFO] Speech recognition: denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.log->clear();
        calls.clear();
        p.permissions->speech = PermissionStatus::Denied;
        p.permissions->speechProblem = c.problem;
        launch(true);
        p.loop->runUntilIdle();
        const auto log = logLines();
        EXPECT_GE(indexOf(log, c.said), 0);
        EXPECT_EQ(indexOf(log, "Speech recognition: denied") >= 0, c.problem.empty());
        EXPECT_EQ(indexOf(calls, "preWarmRecognizer"), -1);
        delegate.reset();
    }
}

// The English sources took processor time from the recognizer's load when read beside it: they are
// read once the launch's pre-warm has settled, and at once where there is no pre-warm to wait for.
TEST_F(LaunchFixture, TheEnglishSourcesAreReadOnceTheLaunchsPreWarmHasSettled) {
    launch(true);
    p.loop->runUntilIdle();
    ASSERT_GE(indexOf(calls, "preWarmRecognizer"), 0);
    EXPECT_EQ(indexOf(calls, "readEnglishSources"), -1);
    ASSERT_TRUE(preWarmSettled);
    preWarmSettled();
    EXPECT_GT(indexOf(calls, "readEnglishSources"), indexOf(calls, "preWarmRecognizer"));
    delegate.reset();

    // Twin: speech recognition refused, so nothing is warmed: read at the launch.
    calls.clear();
    preWarmSettled = nullptr;
    p.permissions->speech = PermissionStatus::Denied;
    launch(true);
    p.loop->runUntilIdle();
    EXPECT_EQ(indexOf(calls, "preWarmRecognizer"), -1);
    EXPECT_GE(indexOf(calls, "readEnglishSources"), 0);
    EXPECT_FALSE(preWarmSettled);
}

TEST_F(LaunchFixture, FirstRunShowsOnboardingAndNeitherPromptsNorAsksForAccessibility) {
    p.permissions->accessibilityTrusted = false;
    auto& d = launch(false);
    p.loop->advance(Duration{1.0});
    EXPECT_TRUE(d.onboardingWindow);
    EXPECT_FALSE(d.mainWindow);
    EXPECT_FALSE(d.didPromptForVantrelAISetup);
    EXPECT_EQ(p.permissions->accessibilityPrompts.load(), 0);
    EXPECT_TRUE(p.log->contains("[INFO] Skipping accessibility prompt — onboarding not complete"));
    EXPECT_FALSE(AlertPresenter::shared().current().has_value());
}

TEST_F(LaunchFixture, TheSetupPromptFollowsTheMainWindowHalfASecondAfterTheSystemModelSaidNo) {
    auto& d = launch(true);
    p.loop->runUntilIdle();
    EXPECT_TRUE(d.didPromptForVantrelAISetup);
    EXPECT_GE(indexOf(calls, "systemModelAvailable"), 0);
    EXPECT_FALSE(AlertPresenter::shared().current().has_value());
    p.loop->advance(Duration{0.5});
    ASSERT_TRUE(AlertPresenter::shared().current().has_value());
    const auto alert = *AlertPresenter::shared().current();
    EXPECT_EQ(alert.title, "Download Vantrel AI");
    AlertPresenter::shared().dismiss(alert.id);

    // "Set Up Now" chooses Pro and opens the AI page; a second prompt in the same run never comes.
    // The object is the section value the main window and the settings home take, not its name.
    std::vector<PreferencesSection> posted;
    auto token = Platform::notifications().addObserver("navigateToPreferencesSection", [&](const Notification& n) {
        const auto* section = std::any_cast<PreferencesSection>(&n.object);
        ASSERT_NE(section, nullptr) << n.object.type().name();
        posted.push_back(*section);
    });
    alert.primaryAction->perform();
    p.loop->runUntilIdle();
    EXPECT_EQ(state->settings().localModelTier, "pro");
    EXPECT_EQ(posted, std::vector<PreferencesSection>{PreferencesSection::aiAndModel});
    Platform::notifications().removeObserver(token);
    d.promptForAISetup();
    p.loop->advance(Duration{1.0});
    EXPECT_FALSE(AlertPresenter::shared().current().has_value());
}

// Two alerts at one launch: a notice raised while the launch runs (the history found damaged) and
// the model setup prompt half a second later. The prompt waits its turn instead of replacing the
// notice; "Later" holds at the next launch, and until what it answered changes.
TEST_F(LaunchFixture, TwoAlertsAtOneLaunchWaitTheirTurnAndLaterHolds) {
    setupFacts = [] {
        AISetupPrompt::Facts facts;
        facts.providerId = std::string(kSystemModelProviderId);
        return facts;
    };
    launch(true);
    auto& alerts = AlertPresenter::shared();
    alerts.present(KeptAsideNotice::alertFor(KeptAsideNotice::Kind::history, "The history file was damaged."));
    p.loop->advance(Duration{1.0});
    ASSERT_TRUE(alerts.current());
    EXPECT_EQ(alerts.current()->title, "History was damaged");
    ASSERT_EQ(alerts.waiting().size(), 1u);
    alerts.dismiss(alerts.current()->id);
    ASSERT_TRUE(alerts.current());
    const auto prompt = *alerts.current();
    EXPECT_EQ(prompt.title, "Download Vantrel AI");

    // "Later", as the dialog presses it.
    alerts.dismiss(prompt.id);
    ASSERT_TRUE(prompt.secondaryAction);
    prompt.secondaryAction->perform();
    EXPECT_FALSE(alerts.current());

    auto relaunch = [&] {
        delegate.reset();
        shortcuts->unregisterAll();
        launch(true);
        p.loop->advance(Duration{1.0});
    };
    relaunch();
    EXPECT_FALSE(alerts.current()) << "Later holds at the next launch";

    // The user picks Vantrel AI as the provider: the offer is made again.
    setupFacts = [] {
        AISetupPrompt::Facts facts;
        facts.providerId = std::string(kLocalModelProviderId);
        return facts;
    };
    relaunch();
    ASSERT_TRUE(alerts.current());
    EXPECT_EQ(alerts.current()->title, "Download Vantrel AI");
    // "Set Up Now" forgets the earlier "Later".
    alerts.current()->primaryAction->perform();
    EXPECT_FALSE(p.defaults->stringForKey("vantrelAISetupLaterSituation"));
}

// A bare letter in the stored settings (an import, a hand edit) never becomes a global shortcut: at
// launch the default stays in force, and while running the shortcut in use stays; each time the user
// is told in the app, and the settings then name the shortcut in force, which every view shows.
TEST_F(LaunchFixture, AStoredShortcutSettingsWouldRefuseIsNeverRegistered) {
    AppSettings imported;
    imported.transcribeShortcut = "q";
    imported.save();
    launch(true);
    p.loop->runUntilIdle();
    const auto active = hotKeys->activeCombinations();
    EXPECT_NE(std::find(active.begin(), active.end(), combination("option+space")), active.end());
    EXPECT_EQ(std::find(active.begin(), active.end(), combination("q")), active.end());
    hotKeys->press(combination("q"));
    p.loop->runUntilIdle();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startDictation"), 0);
    EXPECT_TRUE(p.log->contains("Shortcut q stored for dictate is not used: Q needs Ctrl, Alt or Super"));
    auto& alerts = AlertPresenter::shared();
    ASSERT_TRUE(alerts.current());
    EXPECT_EQ(alerts.current()->title, "Shortcut Refused");
    EXPECT_NE(alerts.current()->message.find("Vantrel keeps Alt + Space instead"), std::string::npos)
        << alerts.current()->message;
    EXPECT_EQ(state->settings().transcribeShortcut, "option+space");
    alerts.dismiss(alerts.current()->id);

    // While running: a change to another shortcut that works is taken, a refused one is told and the
    // one in use stays.
    state->updateSetting(&AppSettings::transcribeShortcut, std::string("control+option+d"));
    p.loop->runUntilIdle();
    state->updateSetting(&AppSettings::transcribeShortcut, std::string("w"));
    p.loop->runUntilIdle();
    const auto after = hotKeys->activeCombinations();
    EXPECT_NE(std::find(after.begin(), after.end(), combination("control+option+d")), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), combination("w")), after.end());
    ASSERT_TRUE(alerts.current());
    EXPECT_NE(alerts.current()->message.find("Vantrel keeps Ctrl + Alt + D instead"), std::string::npos)
        << alerts.current()->message;
    EXPECT_EQ(state->settings().transcribeShortcut, "control+option+d");
}

TEST_F(LaunchFixture, ShortcutsDriveTheSessionAndEscapeIsHeldOnlyWhileDictating) {
    launch(true);
    p.loop->runUntilIdle();
    const auto dictate = combination("option+space");
    const auto escape = combination("escape");
    auto escapeHeld = [&] {
        const auto active = hotKeys->activeCombinations();
        return std::find(active.begin(), active.end(), escape) != active.end();
    };
    EXPECT_FALSE(escapeHeld());

    hotKeys->press(dictate);
    p.loop->runUntilIdle();
    state->updateStatus("recording");
    EXPECT_TRUE(escapeHeld());
    hotKeys->press(escape);
    // With the dictation keys still down, Escape comes with their modifier.
    hotKeys->press(combination("option+escape"));
    p.loop->runUntilIdle();
    state->updateStatus("idle");
    EXPECT_FALSE(escapeHeld());
    EXPECT_EQ(hotKeys->activeCombinations().size(), 2u);
    hotKeys->release(dictate);
    p.loop->runUntilIdle();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "startDictation"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cancelDictation"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopDictation"), 1);

    // The preview popup takes Escape itself.
    state->updateStatus("previewing");
    EXPECT_FALSE(escapeHeld());
}

TEST_F(LaunchFixture, AShortcutTheDesktopHoldsIsSaidAtEveryLaunchUntilAnotherWorks) {
    hotKeys->holdElsewhere(combination("option+space"), true);
    launch(true);
    p.loop->runUntilIdle();
    EXPECT_TRUE(p.log->contains("[INFO] Registered 1 global shortcuts"));
    EXPECT_EQ(state->heldDictationShortcut(), HeldShortcut{"option+space"});
    ASSERT_TRUE(AlertPresenter::shared().current().has_value());
    const auto alert = *AlertPresenter::shared().current();
    EXPECT_EQ(alert.title, "Shortcut Unavailable");
    EXPECT_NE(alert.message.find("Alt + Space is already taken"), std::string::npos) << alert.message;

    // Its button opens the Shortcuts page, not just the settings.
    std::vector<std::string> posted;
    std::vector<std::any> objects;
    auto& center = Platform::notifications();
    std::vector<ObserverRegistration> watching;
    for (const char* name : {"navigateToSettings", "navigateToPreferencesSection"})
        watching.emplace_back(center, center.addObserver(name, [&](const Notification& n) {
                                  posted.push_back(n.name);
                                  objects.push_back(n.object);
                              }));
    ASSERT_TRUE(alert.primaryAction);
    alert.primaryAction->perform();
    EXPECT_EQ(posted, (std::vector<std::string>{"navigateToSettings", "navigateToPreferencesSection"}));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(objects[1]), "shortcuts");
    AlertPresenter::shared().dismiss(alert.id);

    // Dismissed once, the shortcut still does nothing: the next launch says so again.
    delegate.reset();
    shortcuts->unregisterAll();
    launch(true);
    p.loop->runUntilIdle();
    ASSERT_TRUE(AlertPresenter::shared().current().has_value());
    EXPECT_EQ(AlertPresenter::shared().current()->title, "Shortcut Unavailable");

    // A combination recorded elsewhere (onboarding, the settings) that works withdraws it.
    EXPECT_EQ(shortcuts->change(ShortcutService::kDictate, "control+option+d", {"option+space", "escape", "option+shift+space"}),
              ShortcutRefusal::none);
    p.loop->runUntilIdle();
    EXPECT_FALSE(AlertPresenter::shared().current().has_value());
    EXPECT_FALSE(state->heldDictationShortcut().has_value());
}

// The keyboard's layout switch takes the rewrite chord: the launch names the switch, and the state
// the views read follows a keymap set or unset while Vantrel runs.
TEST_F(LaunchFixture, ARewriteShortcutTheLayoutSwitchTakesIsSaidAndFollowed) {
    hotKeys->setLayoutSwitch(ModifierFlag::option | ModifierFlag::shift);
    launch(true);
    p.loop->runUntilIdle();
    const HeldShortcut taken{"option+shift+space", HeldShortcut::Holder::layoutSwitch,
                             ModifierFlag::option | ModifierFlag::shift};
    EXPECT_EQ(state->heldRewriteShortcut(), taken);
    EXPECT_FALSE(state->heldDictationShortcut());
    ASSERT_TRUE(AlertPresenter::shared().current().has_value());
    const auto alert = *AlertPresenter::shared().current();
    EXPECT_NE(alert.message.find("Alt + Shift + Space is already taken by your keyboard's layout switch (Alt + Shift)"),
              std::string::npos)
        << alert.message;
    EXPECT_NE(alert.message.find("another rewrite shortcut"), std::string::npos) << alert.message;

    hotKeys->setLayoutSwitch(0);
    p.loop->runUntilIdle();
    EXPECT_FALSE(state->heldRewriteShortcut());
    EXPECT_FALSE(AlertPresenter::shared().current().has_value()) << "a shortcut that works again makes it moot";
    hotKeys->setLayoutSwitch(ModifierFlag::option | ModifierFlag::shift);
    p.loop->runUntilIdle();
    EXPECT_EQ(state->heldRewriteShortcut(), taken);
}

// The desktop holds Alt+Space and the layout switch takes Alt+Shift+Space at a first launch: the
// alert names both and waits for the onboarding, where the user records another dictation
// shortcut; what it then says is the rewrite shortcut alone, and it goes once that works too.
TEST_F(LaunchFixture, TheHeldShortcutAlertSaysWhatIsHeldWhenItShows) {
    hotKeys->holdElsewhere(combination("option+space"), true);
    hotKeys->setLayoutSwitch(ModifierFlag::option | ModifierFlag::shift);
    launch(false);
    p.loop->runUntilIdle();
    auto& alerts = AlertPresenter::shared();
    ASSERT_TRUE(alerts.current().has_value());
    EXPECT_EQ(alerts.current()->title, "Shortcuts Unavailable");
    const std::string both = alerts.current()->message;
    EXPECT_NE(both.find("Alt + Space is already taken by your desktop"), std::string::npos) << both;
    EXPECT_NE(both.find("another dictation shortcut"), std::string::npos) << both;
    EXPECT_NE(both.find("Alt + Shift + Space is already taken by your keyboard's layout switch"), std::string::npos)
        << both;
    EXPECT_NE(both.find("another rewrite shortcut"), std::string::npos) << both;
    EXPECT_TRUE(alerts.current()->saidByOnboarding);

    EXPECT_EQ(shortcuts->change(ShortcutService::kDictate, "control+option+d",
                                {"option+space", "escape", "option+shift+space"}),
              ShortcutRefusal::none);
    p.loop->runUntilIdle();
    ASSERT_TRUE(alerts.current().has_value());
    EXPECT_EQ(alerts.current()->title, "Shortcut Unavailable");
    const std::string rewrite = alerts.current()->message;
    EXPECT_NE(rewrite.find("Alt + Shift + Space is already taken by your keyboard's layout switch (Alt + Shift)"),
              std::string::npos)
        << rewrite;
    EXPECT_NE(rewrite.find("another rewrite shortcut"), std::string::npos) << rewrite;
    EXPECT_EQ(rewrite.find("Alt + Space"), std::string::npos) << rewrite;
    EXPECT_EQ(rewrite.find("dictation"), std::string::npos) << rewrite;
    EXPECT_TRUE(alerts.current()->saidByOnboarding) << "it still waits for the onboarding to go";
    EXPECT_TRUE(alerts.waiting().empty());

    hotKeys->setLayoutSwitch(0);
    p.loop->runUntilIdle();
    EXPECT_FALSE(alerts.current().has_value());
}

TEST_F(LaunchFixture, AnotherLaunchBringsBackTheWindowTheUserExpects) {
    auto& d = launch(false);
    p.loop->runUntilIdle();
    ASSERT_EQ(views->onboardingMade, 1);
    d.reopen();  // onboarding on screen: brought forward, not made twice
    EXPECT_EQ(views->onboardingMade, 1);
    EXPECT_EQ(views->mainMade, 0);
    d.onboardingWindow->close();
    d.reopen();  // closed before it was finished: it comes back
    EXPECT_EQ(views->onboardingMade, 2);

    delegate.reset();
    views->mainMade = 0;
    auto& done = launch(true);
    p.loop->runUntilIdle();
    done.mainWindow->close();
    EXPECT_FALSE(done.mainWindow);
    done.reopen();  // every window closed (and maybe no tray icon): launching again is the way back
    ASSERT_TRUE(done.mainWindow);
    EXPECT_TRUE(done.mainWindow->isVisible());
    EXPECT_EQ(views->mainMade, 2);
}

TEST_F(LaunchFixture, ActivationPreWarmsTheRecognizerExceptForTheLaunchsOwn) {
    auto& d = launch(true);
    p.loop->runUntilIdle();
    calls.clear();
    // The first activation is the launch's own: its pre-warm is already on the way.
    d.applicationDidBecomeActive();
    d.applicationDidBecomeActive();
    d.applicationDidBecomeActive();
    p.loop->runUntilIdle();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "preWarmRecognizer"), 2);
}

TEST_F(LaunchFixture, TerminationReleasesShortcutsAudioAndModelInOrderOnce) {
    auto& d = launch(true);
    p.loop->runUntilIdle();
    calls.clear();
    p.log->clear();
    d.applicationWillTerminate();
    d.applicationWillTerminate();
    // The clipboard goes to its manager once the dictation has given back what it took.
    EXPECT_EQ(calls, (std::vector<std::string>{"endDictation", "keepClipboard", "shutdownAudio", "stopLocalServer",
                                               "unloadLocalModel"}));
    EXPECT_EQ(hotKeys->activeCombinations().size(), 0u);
    const auto log = logLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "[INFO] Unregistered all global shortcuts");
    EXPECT_EQ(log[1], "Vantrel terminated");
}

// The display gone (a logout that ended the X server): the termination touches no window and
// hands nothing to a clipboard manager, whether the display was gone before the quit or went
// during its first step (the end that follows comes back into the termination, which goes on from
// where it was). Every other step runs once, in order.
TEST_F(LaunchFixture, TerminationWithTheDisplayGoneSkipsWindowsAndTheClipboardOnce) {
    struct Case {
        const char* name;
        bool goneBeforeTheQuit;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> rest{"shutdownAudio", "stopLocalServer", "unloadLocalModel"};
    auto with = [&rest](std::string first) {
        std::vector<std::string> calls{std::move(first)};
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    };
    for (const auto& c : {Case{"gone before the quit", true, with("endDictation without the display")},
                          Case{"gone during the quit", false, with("endDictation")}}) {
        SCOPED_TRACE(c.name);
        auto& d = launch(true);
        p.loop->runUntilIdle();
        calls.clear();
        p.log->clear();
        if (c.goneBeforeTheQuit) {
            d.applicationWillTerminate(true);
        } else {
            duringEndDictation = [&d] { d.applicationWillTerminate(true); };
            d.applicationWillTerminate();
        }
        d.applicationWillTerminate();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(hotKeys->activeCombinations().size(), 0u);
        EXPECT_EQ(logLines(),
                  (std::vector<std::string>{"[INFO] Unregistered all global shortcuts", "Vantrel terminated"}));
        delegate.reset();
    }
}

// Quit within the first seconds: the warm-up still waiting is called off, so nothing loads the
// model after the unload that quitting did.
TEST_F(LaunchFixture, QuitBeforeTheWarmUpCallsItOff) {
    auto& d = launch(true);
    p.loop->runUntilIdle();
    d.applicationWillTerminate();
    p.loop->advance(Duration{VantrelAppDelegate::kLocalModelWarmUpDelay * 2});
    EXPECT_EQ(indexOf(calls, "warmUpLocalModel"), -1);
    EXPECT_GE(indexOf(calls, "unloadLocalModel"), 0);
}

TEST_F(LaunchFixture, TheRewriteShortcutWithNothingToRewriteOnlyLogs) {
    launch(true);
    p.loop->runUntilIdle();
    hotKeys->press(combination("option+shift+space"));
    p.loop->runUntilIdle();
    EXPECT_TRUE(p.log->contains("[INFO] Rewrite palette: no text available"));
}
