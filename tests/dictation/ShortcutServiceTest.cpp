#include "dictation/ShortcutChange.h"
#include "dictation/ShortcutParser.h"
#include "dictation/ShortcutService.h"
#include "dictation/ShortcutValidation.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedHotKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {
constexpr std::uint64_t kCmd = ModifierFlag::command;
constexpr std::uint64_t kOpt = ModifierFlag::option;
constexpr std::uint64_t kCtl = ModifierFlag::control;
constexpr std::uint64_t kShift = ModifierFlag::shift;
}  // namespace

TEST(ShortcutParser, ParsesTheSettingsFormat) {
    struct Case {
        const char* text;
        std::optional<KeyCombination> expected;
    } cases[] = {
        {"option+space", KeyCombination{49, kOpt}},
        {"OPTION+SPACE", KeyCombination{49, kOpt}},
        {"Option + Space", KeyCombination{49, kOpt}},
        {" option\t+\tspace ", KeyCombination{49, kOpt}},
        {"cmd+shift+a", KeyCombination{0, kCmd | kShift}},
        {"alt+ctrl+f5", KeyCombination{96, kOpt | kCtl}},
        {"shift_right+tab", KeyCombination{48, kShift}},
        {"command_left+command_right+k", KeyCombination{40, kCmd}},
        {"escape", KeyCombination{53, 0}},
        {"esc", KeyCombination{53, 0}},
        {"enter", KeyCombination{36, 0}},
        {"f12", KeyCombination{111, 0}},
        {"++option++space++", KeyCombination{49, kOpt}},
        {"a+b", KeyCombination{11, 0}},            // the last key token decides
        {"pageup+space", KeyCombination{49, 0}},  // a non-key before a key is replaced by it
        {"space+pageup", std::nullopt},           // ...but one after a key leaves no key
        {"option", std::nullopt},
        {"f13", std::nullopt},
        {"option+space\n", std::nullopt},  // line breaks are not trimmed
        {"", std::nullopt},
        {"+++", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortcutParser::parse(c.text).combination, c.expected) << c.text;
    EXPECT_EQ(ShortcutParser::parse("").failure, ShortcutParser::Failure::empty);
    EXPECT_EQ(ShortcutParser::parse("option").failure, ShortcutParser::Failure::noKey);
    EXPECT_EQ(ShortcutParser::keyForName(" Z "), 6);
    EXPECT_EQ(ShortcutParser::keyForName("0"), 29);
    EXPECT_FALSE(ShortcutParser::keyForName("home"));
}

class ShortcutServiceTest : public testing::Test {
protected:
    MemoryPlatform platform;
    std::shared_ptr<ScriptedHotKeys> keys = std::make_shared<ScriptedHotKeys>(platform.loop);
    std::shared_ptr<ShortcutService> service = ShortcutService::make(keys);

    int logged(const std::string& text) {
        int n = 0;
        for (const auto& l : platform.log->lines()) n += l.line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(ShortcutServiceTest, DefaultsRegisterThreeAndDeliverPushToTalk) {
    std::vector<std::string> events;
    service->registerAll(AppSettings{});
    service->onStartRecording = [&] { events.push_back("start"); };  // set after registering: still called
    service->onStopAndTranscribe = [&] { events.push_back("stop"); };
    service->onRewrite = [&] { events.push_back("rewrite"); };
    service->onCancel = [&] { events.push_back("cancel"); };
    EXPECT_EQ(logged("[INFO] Registered 2 global shortcuts"), 1);  // cancel waits for a dictation
    EXPECT_EQ(platform.log->lines().back().category, "shortcut");

    const KeyCombination dictate{49, kOpt};
    keys->press(dictate);
    keys->press(dictate);  // auto-repeat of a held key
    keys->release(dictate);
    keys->press({49, kOpt | kShift});
    keys->release({49, kOpt | kShift});  // the rewrite key's release does nothing
    keys->press({53, 0});                // Escape outside a dictation is not taken
    platform.loop->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"start", "stop", "rewrite"}));
}

TEST_F(ShortcutServiceTest, CancelKeyIsTakenOnlyWhileArmed) {
    int cancels = 0;
    service->onCancel = [&] { ++cancels; };
    service->registerAll("option+space", "escape", "option+shift+space");
    const KeyCombination escape{53, 0};
    EXPECT_EQ(keys->activeCombinations().size(), 2u);

    EXPECT_TRUE(service->setCancelShortcutArmed(true));
    keys->press(escape);
    keys->release(escape);
    EXPECT_TRUE(service->setCancelShortcutArmed(false));
    keys->press(escape);
    keys->release(escape);
    platform.loop->runUntilIdle();
    EXPECT_EQ(cancels, 1);

    keys->holdElsewhere(escape, true);
    EXPECT_FALSE(service->setCancelShortcutArmed(true));
    EXPECT_EQ(logged("[WARNING] Shortcut escape is in use by another application"), 1);
}

// The rewrite and cancel keys are told while down (their grab takes every key meanwhile), before
// their action; a key given back or replaced while down counts as up, since its release never
// comes.
TEST_F(ShortcutServiceTest, TheOtherShortcutsKeysAreToldWhileDown) {
    std::vector<std::string> events;
    service->registerAll("option+space", "escape", "option+shift+space");
    service->onRewrite = [&] { events.push_back("rewrite"); };
    service->onCancel = [&] { events.push_back("cancel"); };
    service->onOtherShortcutDown = [&](bool down) { events.push_back(down ? "down" : "up"); };
    const KeyCombination rewrite{49, kOpt | kShift}, escape{53, 0};
    keys->press(rewrite);
    keys->press(rewrite);  // auto-repeat
    keys->release(rewrite);
    ASSERT_TRUE(service->setCancelShortcutArmed(true));
    keys->press(escape);
    keys->press(rewrite);  // both down: still one "down"
    keys->release(rewrite);
    platform.loop->runUntilIdle();
    EXPECT_TRUE(service->setCancelShortcutArmed(false));  // Escape still down
    keys->release(escape);
    keys->press(rewrite);
    platform.loop->runUntilIdle();
    EXPECT_EQ(service->change(ShortcutService::kRewrite, "control+shift+space",
                              {"option+space", "escape", "option+shift+space"}),
              ShortcutRefusal::none);
    platform.loop->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "rewrite", "up", "down", "cancel", "rewrite", "up", "down",
                                                "rewrite", "up"}));
}

// A combination the desktop holds is said and not counted; a stored string Settings would refuse
// (no key at all, a bare letter) is said, never registered, and the default takes its place.
TEST_F(ShortcutServiceTest, FailuresAreReportedNotCounted) {
    keys->holdElsewhere({49, kOpt}, true);
    std::vector<StoredShortcutRefusal> refused;
    service->onStoredRefused = [&](const StoredShortcutRefusal& r) { refused.push_back(r); };
    service->registerAll("option+space", "q", "option");
    EXPECT_EQ(logged("[WARNING] Shortcut option+space is in use by another application"), 1);
    EXPECT_EQ(logged("[WARNING] Shortcut option stored for rewrite is not used: That key cannot be used"), 1);
    EXPECT_EQ(logged("[WARNING] Shortcut q stored for cancel is not used: Q needs Ctrl, Alt or Super"), 1);
    EXPECT_EQ(logged("[INFO] Registered 1 global shortcuts"), 1);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].action, ShortcutService::kRewrite);
    EXPECT_EQ(refused[0].refusal, ShortcutRefusal::unreadable);
    EXPECT_EQ(refused[0].inForce, "option+shift+space");
    EXPECT_EQ(refused[1].action, ShortcutService::kCancel);
    EXPECT_EQ(refused[1].refusal, ShortcutRefusal::noModifier);
    EXPECT_EQ(refused[1].inForce, "escape");
    EXPECT_EQ(service->hotKeys().at("cancel")->combination(), (KeyCombination{53, 0}));
    EXPECT_EQ(service->hotKeys().count("dictate"), 0u);
}

TEST_F(ShortcutServiceTest, EmptyStringsRegisterNothingSilentlyAndReRegisteringReplaces) {
    service->registerAll("", "+", "OPTION+SHIFT+SPACE");
    EXPECT_EQ(logged("Could not parse"), 0);
    EXPECT_EQ(logged("[INFO] Registered 1 global shortcuts"), 1);
    service->registerAll("ctrl+d", "", "option+shift+space");
    EXPECT_EQ(logged("[INFO] Registered 2 global shortcuts"), 1);
    // The first rewrite handle was released when the second took its place.
    EXPECT_EQ(keys->registrationCount(), 2u);
    service->unregisterAll();
    EXPECT_EQ(keys->registrationCount(), 0u);
    EXPECT_TRUE(keys->activeCombinations().empty());
}

TEST_F(ShortcutServiceTest, ReleasedServiceIgnoresEvents) {
    int starts = 0;
    service->onStartRecording = [&] { ++starts; };
    service->registerAll("ctrl+d", "", "");
    auto handle = service->hotKeys().at("dictate");
    service.reset();  // the handle outlives the service
    keys->press({2, kCtl});
    platform.loop->runUntilIdle();
    EXPECT_EQ(starts, 0);
}

TEST(ShortcutValidation, RefusesWhatCannotWorkAsAGlobalShortcut) {
    const ShortcutSet defaults{"option+space", "escape", "option+shift+space"};
    using R = ShortcutRefusal;
    struct Case {
        std::string_view action;
        const char* candidate;
        R expected;
    } cases[] = {
        {ShortcutService::kDictate, "control+option+d", R::none},
        {ShortcutService::kDictate, "option+space", R::none},  // its own combination again
        {ShortcutService::kDictate, "command+shift+k", R::none},
        {ShortcutService::kDictate, "f9", R::none},        // function keys may stand alone
        {ShortcutService::kDictate, "shift+f9", R::none},
        {ShortcutService::kDictate, "d", R::noModifier},
        {ShortcutService::kDictate, "space", R::noModifier},
        {ShortcutService::kDictate, "shift+d", R::noModifier},  // Shift alone still types
        {ShortcutService::kDictate, "escape", R::escapeForDictation},
        {ShortcutService::kDictate, "control+escape", R::escapeForDictation},
        {ShortcutService::kDictate, "option+shift+space", R::sameAsOther},
        {ShortcutService::kDictate, "SHIFT + ALT + SPACE", R::sameAsOther},  // same keys, other spelling
        {ShortcutService::kDictate, "control+pageup", R::unreadable},
        {ShortcutService::kDictate, "", R::unreadable},
        {ShortcutService::kDictate, "control", R::unreadable},
        {ShortcutService::kRewrite, "alt+space", R::sameAsOther},
        {ShortcutService::kRewrite, "control+escape", R::none},  // Escape is refused for dictation only
        {ShortcutService::kRewrite, "r", R::noModifier},
        {ShortcutService::kCancel, "escape", R::none},  // the cancel shortcut is only taken while dictating
        {ShortcutService::kCancel, "f2", R::none},
        {ShortcutService::kCancel, "q", R::noModifier},
        {ShortcutService::kCancel, "option+space", R::sameAsOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validateShortcut(c.action, c.candidate, defaults), c.expected) << c.action << " " << c.candidate;

    EXPECT_EQ(refusalText(R::none, "Ctrl + D"), "");
    for (const auto r : {R::unreadable, R::noModifier, R::escapeForDictation, R::sameAsOther, R::heldByDesktop})
        EXPECT_FALSE(refusalText(r, "Ctrl + D").empty());
    EXPECT_NE(refusalText(R::heldByDesktop, "Alt + Space").find("Alt + Space"), std::string::npos);
}

TEST_F(ShortcutServiceTest, ANewShortcutTheDesktopHoldsLeavesTheWorkingOneRegistered) {
    int starts = 0;
    service->onStartRecording = [&] { ++starts; };
    service->registerAll(AppSettings{});
    const ShortcutSet stored{"option+space", "escape", "option+shift+space"};
    const KeyCombination wanted{2, kCtl | kOpt};
    keys->holdElsewhere(wanted, true);

    EXPECT_EQ(service->change(ShortcutService::kDictate, "control+option+d", stored), ShortcutRefusal::heldByDesktop);
    EXPECT_EQ(service->hotKeys().at("dictate")->combination(), (KeyCombination{49, kOpt}));
    keys->press({49, kOpt});
    keys->release({49, kOpt});
    platform.loop->runUntilIdle();
    EXPECT_EQ(starts, 1);

    keys->holdElsewhere(wanted, false);
    EXPECT_EQ(service->change(ShortcutService::kDictate, "control+option+d", stored), ShortcutRefusal::none);
    const auto active = keys->activeCombinations();
    EXPECT_EQ(std::count(active.begin(), active.end(), wanted), 1);
    EXPECT_EQ(std::count(active.begin(), active.end(), KeyCombination{49, kOpt}), 0);  // the old one is given back
    keys->press(wanted);
    keys->release(wanted);
    platform.loop->runUntilIdle();
    EXPECT_EQ(starts, 2);
}

TEST_F(ShortcutServiceTest, AShortcutHeldAtLaunchIsKnownUntilAnotherWorks) {
    int changes = 0;
    service->onHeldChanged = [&] { ++changes; };
    keys->holdElsewhere({49, kOpt}, true);
    service->registerAll(AppSettings{});
    EXPECT_EQ(service->heldElsewhere(ShortcutService::kDictate), HeldShortcut{"option+space"});
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kRewrite));
    EXPECT_EQ(changes, 1);

    const ShortcutSet stored{"option+space", "escape", "option+shift+space"};
    EXPECT_EQ(service->change(ShortcutService::kDictate, "d", stored), ShortcutRefusal::noModifier);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(service->change(ShortcutService::kDictate, "control+option+d", stored), ShortcutRefusal::none);
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate));
    EXPECT_EQ(changes, 2);
}

// The program holding Alt+Space lets it go without a word (X11 tells nobody): Vantrel asks again
// on a timer and takes it within one interval, says so, answers the key and stops asking.
TEST_F(ShortcutServiceTest, AShortcutLetGoElsewhereIsTakenBackWithinSecondsAndTheAskingStops) {
    const KeyCombination dictate{49, kOpt};
    std::vector<std::optional<HeldShortcut>> held;
    service->onHeldChanged = [&] { held.push_back(service->heldElsewhere(ShortcutService::kDictate)); };
    int starts = 0;
    service->onStartRecording = [&] { ++starts; };
    keys->holdElsewhere(dictate, true);
    service->registerAll(AppSettings{});
    platform.loop->advance(Duration(3 * ShortcutService::kHeldRetryInterval));
    EXPECT_TRUE(service->heldElsewhere(ShortcutService::kDictate)) << "still held: still said";
    EXPECT_EQ(held.size(), 1u) << "a refused retry changes nothing the views show";

    keys->holdElsewhere(dictate, false);
    platform.loop->advance(Duration(ShortcutService::kHeldRetryInterval));
    EXPECT_EQ(held, (std::vector<std::optional<HeldShortcut>>{HeldShortcut{"option+space"}, std::nullopt}));
    EXPECT_EQ(logged("Shortcut option+space reaches Vantrel again"), 1);
    keys->press(dictate);
    keys->release(dictate);
    platform.loop->runUntilIdle();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(platform.loop->pendingCount(), 0u) << "nothing is held: nothing is asked for";

    // Held by another program again later, it stays Vantrel's: a grab is not taken from its holder.
    keys->holdElsewhere(dictate, true);
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod));
    EXPECT_EQ(keys->activeCombinations().size(), 2u);
}

// A desktop that keeps the shortcut all session is asked for it often only for kHeldRetryPeriod,
// then now and then, for as long as it holds it: a key freed long after still comes back by
// itself. A view that shows the held shortcut asks at once and often again; a quit ends it.
TEST_F(ShortcutServiceTest, AskingForAHeldShortcutSlowsDownIsRenewedWhenShownAndEndsAtQuit) {
    const KeyCombination dictate{49, kOpt};
    keys->holdElsewhere(dictate, true);
    service->registerAll(AppSettings{});
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod + ShortcutService::kHeldRetryInterval));
    const int askedInPeriod = keys->registrationAttempts();
    platform.loop->advance(Duration(10 * ShortcutService::kHeldSlowRetryInterval));
    EXPECT_EQ(keys->registrationAttempts() - askedInPeriod, 10) << "once a slow interval after the period";
    keys->holdElsewhere(dictate, false);
    platform.loop->advance(Duration(ShortcutService::kHeldSlowRetryInterval));
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate)) << "freed an hour later, taken back by itself";
    EXPECT_EQ(platform.loop->pendingCount(), 0u);

    keys->holdElsewhere(dictate, true);
    service->unregisterAll();
    service->registerAll(AppSettings{});
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod * 2));
    keys->holdElsewhere(dictate, false);
    service->retryHeld();  // the Dictate page, the popover or Settings shows it
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate));
    EXPECT_EQ(keys->activeCombinations().size(), 2u);

    // An import names a shortcut another program holds: asked for again, from then on.
    keys->holdElsewhere({2, kCtl | kOpt}, true);
    AppSettings imported;
    imported.transcribeShortcut = "control+option+d";
    service->followStored(imported);
    ASSERT_TRUE(service->heldElsewhere(ShortcutService::kDictate));
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod / 2));
    service->retryHeld();  // shown again: another whole period from now
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod * 0.9));
    EXPECT_GT(platform.loop->pendingCount(), 0u);

    service->unregisterAll();  // the quit
    platform.loop->advance(Duration(ShortcutService::kHeldRetryInterval));
    EXPECT_EQ(platform.loop->pendingCount(), 0u);
    keys->holdElsewhere({2, kCtl | kOpt}, false);
    service->retryHeld();
    platform.loop->advance(Duration(ShortcutService::kHeldRetryPeriod));
    EXPECT_TRUE(service->hotKeys().empty()) << "nothing is taken after the quit";
    EXPECT_TRUE(keys->activeCombinations().empty());
}

// A layout toggle on Alt+Shift takes Alt+Shift+Space before any grab sees it: the rewrite shortcut
// is held, and said to be, at launch and whenever a new keymap brings the switch; a keymap without
// it gives the shortcut back, and Settings refuses a chord the switch takes.
TEST_F(ShortcutServiceTest, TheKeyboardLayoutSwitchTakesTheChordsOfItsModifiers) {
    const KeyCombination rewrite{49, kOpt | kShift};
    const HeldShortcut takenRewrite{"option+shift+space", HeldShortcut::Holder::layoutSwitch, kOpt | kShift};
    int changes = 0;
    service->onHeldChanged = [&] { ++changes; };
    keys->setLayoutSwitch(kOpt | kShift);
    platform.loop->runUntilIdle();
    service->registerAll(AppSettings{});
    EXPECT_EQ(service->heldElsewhere(ShortcutService::kRewrite), takenRewrite);
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate));
    EXPECT_EQ(platform.loop->pendingCount(), 0u) << "a new keymap says when the switch lets go: nothing is polled";
    EXPECT_EQ(logged("[INFO] Registered 1 global shortcuts"), 1);
    EXPECT_EQ(logged("Shortcut option+shift+space is taken by the keyboard layout switch on Alt + Shift"), 1);

    keys->setLayoutSwitch(0);  // the layout option is taken away while Vantrel runs
    platform.loop->runUntilIdle();
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kRewrite));
    EXPECT_EQ(service->hotKeys().at("rewrite")->combination(), rewrite);
    int rewrites = 0;
    service->onRewrite = [&] { ++rewrites; };
    keys->press(rewrite);
    keys->release(rewrite);
    platform.loop->runUntilIdle();
    EXPECT_EQ(rewrites, 1);

    keys->setLayoutSwitch(kOpt | kShift);  // ...and set again
    platform.loop->runUntilIdle();
    EXPECT_EQ(service->heldElsewhere(ShortcutService::kRewrite), takenRewrite);
    EXPECT_FALSE(service->hotKeys().count("rewrite"));
    const auto active = keys->activeCombinations();
    EXPECT_EQ(active, (std::vector<KeyCombination>{{49, kOpt}}));
    EXPECT_EQ(changes, 3);

    const ShortcutSet stored{"option+space", "escape", "option+shift+space"};
    EXPECT_EQ(service->change(ShortcutService::kRewrite, "control+option+shift+r", stored),
              ShortcutRefusal::takenByLayoutSwitch);
    EXPECT_EQ(refusalText(ShortcutRefusal::takenByLayoutSwitch, "Ctrl + Alt + Shift + R"),
              "Ctrl + Alt + Shift + R is taken by your keyboard's layout switch. Nothing was changed.");
    EXPECT_EQ(service->change(ShortcutService::kRewrite, "control+option+r", stored), ShortcutRefusal::none);
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kRewrite));
    EXPECT_EQ(changes, 4);
}

TEST_F(ShortcutServiceTest, RecordingTheSameKeysAgainKeepsTheirGrab) {
    service->registerAll(AppSettings{});
    const ShortcutSet stored{"option+space", "escape", "option+shift+space"};
    EXPECT_EQ(service->change(ShortcutService::kDictate, "alt+space", stored), ShortcutRefusal::none);
    const auto active = keys->activeCombinations();
    EXPECT_EQ(std::count(active.begin(), active.end(), KeyCombination{49, kOpt}), 1);
    EXPECT_TRUE(service->hotKeys().at("dictate")->isActive());
}

// setxkbmap de after a start on us: Z and Y trade places. Every shortcut follows its key, both ways;
// a layout without the key keeps the shortcut, says so once, and gives it back with the key.
TEST_F(ShortcutServiceTest, ANewKeymapMovesEveryShortcutToWhereItsKeyIsNow) {
    constexpr std::uint32_t kZPlace = 6 + 8, kYPlace = 16 + 8;  // Z and Y of a US keyboard
    std::vector<std::string> events;
    service->onStartRecording = [&] { events.push_back("start"); };
    service->onStopAndTranscribe = [&] { events.push_back("stop"); };
    service->onRewrite = [&] { events.push_back("rewrite"); };
    service->registerAll("control+shift+z", "escape", "control+shift+y");
    const auto tap = [&](std::uint32_t place) {
        keys->pressKey(place, kCtl | kShift);
        keys->releaseKey(place);
        platform.loop->runUntilIdle();
        auto seen = events;
        events.clear();
        return seen;
    };
    const std::vector<std::string> dictated{"start", "stop"}, rewrote{"rewrite"}, nothing;
    ASSERT_EQ(tap(kZPlace), dictated);

    const auto swap = [&](std::uint32_t z, std::uint32_t y) {
        keys->setKeyPlace(6, z);
        keys->setKeyPlace(16, y);
        keys->announceKeymap();
        platform.loop->runUntilIdle();
    };
    swap(kYPlace, kZPlace);
    EXPECT_EQ(tap(kYPlace), dictated) << "Ctrl+Shift+Z, where Z is now";
    EXPECT_EQ(tap(kZPlace), rewrote) << "the key that held Z is Y now";
    swap(kZPlace, kYPlace);
    EXPECT_EQ(tap(kZPlace), dictated);
    EXPECT_EQ(tap(kYPlace), rewrote);

    keys->setKeyPlace(6, std::nullopt);  // a layout without a Z
    keys->announceKeymap();
    keys->announceKeymap();  // setxkbmap announces a layout more than once
    platform.loop->runUntilIdle();
    EXPECT_EQ(tap(kZPlace), nothing);
    EXPECT_TRUE(service->hotKeys().at("dictate")->isActive());
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate)) << "no other program holds it";
    EXPECT_EQ(logged("Shortcut control+shift+z has no key on the keyboard layout in use"), 1);
    EXPECT_EQ(logged("Shortcut control+shift+y has no key"), 0);
    keys->setKeyPlace(6, kZPlace);
    keys->announceKeymap();
    platform.loop->runUntilIdle();
    EXPECT_EQ(tap(kZPlace), dictated);
    EXPECT_EQ(logged("Shortcut control+shift+z reaches Vantrel again"), 1);
}

// A recording takes the keys it stores where they are now, also when the combination is the one
// registered already; one another program has at that place is refused and shown as held.
TEST_F(ShortcutServiceTest, RecordingTheSameKeysAgainTakesThemWhereTheyAreNow) {
    int starts = 0;
    service->onStartRecording = [&] { ++starts; };
    service->registerAll("control+shift+z", "escape", "option+shift+space");
    const ShortcutSet stored{"control+shift+z", "escape", "option+shift+space"};
    keys->setKeyPlace(6, 16 + 8);  // a keymap the facility has not heard of yet
    keys->pressKey(16 + 8, kCtl | kShift);
    keys->releaseKey(16 + 8);
    platform.loop->runUntilIdle();
    ASSERT_EQ(starts, 0);

    EXPECT_EQ(service->change(ShortcutService::kDictate, "ctrl+shift+z", stored), ShortcutRefusal::none);
    keys->pressKey(16 + 8, kCtl | kShift);
    keys->releaseKey(16 + 8);
    keys->pressKey(6 + 8, kCtl | kShift);
    keys->releaseKey(6 + 8);
    platform.loop->runUntilIdle();
    EXPECT_EQ(starts, 1);

    keys->holdElsewhere({6, kCtl | kShift}, true);
    EXPECT_EQ(service->change(ShortcutService::kDictate, "control+shift+z", stored), ShortcutRefusal::heldByDesktop);
    EXPECT_EQ(service->heldElsewhere(ShortcutService::kDictate), HeldShortcut{"control+shift+z"});
    EXPECT_FALSE(service->hotKeys().count("dictate"));
}

TEST_F(ShortcutServiceTest, ANewCancelShortcutIsTriedThenLeftForTheNextDictation) {
    service->registerAll(AppSettings{});
    const ShortcutSet stored{"option+space", "escape", "option+shift+space"};
    EXPECT_EQ(service->change(ShortcutService::kCancel, "control+q", stored), ShortcutRefusal::none);
    const auto active = keys->activeCombinations();
    EXPECT_EQ(std::count(active.begin(), active.end(), KeyCombination{12, kCtl}), 0);
    EXPECT_TRUE(service->setCancelShortcutArmed(true));
    EXPECT_EQ(service->hotKeys().at("cancel")->combination(), (KeyCombination{12, kCtl}));

    keys->holdElsewhere({13, kCtl}, true);
    EXPECT_EQ(service->change(ShortcutService::kCancel, "control+w", stored), ShortcutRefusal::heldByDesktop);
    EXPECT_EQ(service->hotKeys().at("cancel")->combination(), (KeyCombination{12, kCtl}));
}

TEST_F(ShortcutServiceTest, OnlyAShortcutVantrelGotIsStored) {
    AppState state;
    service->registerAll(state.settings());
    keys->holdElsewhere({2, kCtl | kOpt}, true);
    EXPECT_EQ(changeStoredShortcut(state, *service, ShortcutService::kDictate, "control+option+d"),
              ShortcutRefusal::heldByDesktop);
    EXPECT_EQ(changeStoredShortcut(state, *service, ShortcutService::kRewrite, "option+space"),
              ShortcutRefusal::sameAsOther);
    EXPECT_EQ(state.settings().transcribeShortcut, "option+space");
    EXPECT_EQ(state.settings().rewriteShortcut, "option+shift+space");

    keys->holdElsewhere({2, kCtl | kOpt}, false);
    EXPECT_EQ(changeStoredShortcut(state, *service, ShortcutService::kDictate, "control+option+d"), ShortcutRefusal::none);
    EXPECT_EQ(changeStoredShortcut(state, *service, ShortcutService::kRewrite, "command+r"), ShortcutRefusal::none);
    EXPECT_EQ(state.settings().transcribeShortcut, "control+option+d");
    EXPECT_EQ(state.settings().rewriteShortcut, "command+r");
    EXPECT_EQ(state.settings().cancelShortcut, "escape");
}

// A reset on a desktop that holds Alt+Space (openbox's window menu) must leave a shortcut that works.
TEST_F(ShortcutServiceTest, ResetMovesAShortcutToItsDefaultOnlyWhereTheDesktopLetsItGo) {
    AppState state;
    service->registerAll(state.settings());
    int heldChanges = 0;
    service->onHeldChanged = [&] { ++heldChanges; };
    ASSERT_EQ(changeStoredShortcut(state, *service, ShortcutService::kDictate, "control+option+d"), ShortcutRefusal::none);
    ASSERT_EQ(changeStoredShortcut(state, *service, ShortcutService::kRewrite, "command+r"), ShortcutRefusal::none);

    keys->holdElsewhere({49, kOpt}, true);
    resetStoredShortcuts(state, *service);
    EXPECT_EQ(state.settings().transcribeShortcut, "control+option+d");
    EXPECT_EQ(service->hotKeys().at("dictate")->combination(), (KeyCombination{2, kCtl | kOpt}));
    EXPECT_TRUE(service->hotKeys().at("dictate")->isActive());
    EXPECT_EQ(state.settings().rewriteShortcut, "option+shift+space");
    EXPECT_EQ(service->hotKeys().at("rewrite")->combination(), (KeyCombination{49, kOpt | kShift}));
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate));
    EXPECT_EQ(logged("Reset keeps the dictate shortcut control+option+d: the default option+space is held by the desktop"), 1);

    // Once the desktop lets go, a reset brings the default back, registered at once.
    keys->holdElsewhere({49, kOpt}, false);
    resetStoredShortcuts(state, *service);
    EXPECT_EQ(state.settings().transcribeShortcut, "option+space");
    EXPECT_EQ(service->hotKeys().at("dictate")->combination(), (KeyCombination{49, kOpt}));
    const auto active = keys->activeCombinations();
    EXPECT_EQ(std::count(active.begin(), active.end(), KeyCombination{2, kCtl | kOpt}), 0) << "the old keys are let go";
    EXPECT_EQ(heldChanges, 0);
}

// A settings import changes the stored strings behind the service's back: the keys must follow at
// once, a held one shown as held rather than the old keys kept.
TEST_F(ShortcutServiceTest, AShortcutChangedInTheStoredDocumentIsTakenUpAtOnce) {
    service->followStored(AppSettings{});  // nothing registered yet: nothing to follow
    EXPECT_TRUE(service->hotKeys().empty());

    service->registerAll(AppSettings{});
    std::vector<std::optional<HeldShortcut>> held;
    service->onHeldChanged = [&] { held.push_back(service->heldElsewhere(ShortcutService::kDictate)); };
    AppSettings imported;
    imported.transcribeShortcut = "control+option+d";
    service->followStored(imported);
    EXPECT_EQ(service->hotKeys().at("dictate")->combination(), (KeyCombination{2, kCtl | kOpt}));
    auto active = keys->activeCombinations();
    EXPECT_EQ(std::count(active.begin(), active.end(), KeyCombination{49, kOpt}), 0);
    service->followStored(imported);  // unchanged: nothing is registered again
    EXPECT_EQ(logged("Shortcut for dictate changed to control+option+d"), 1);

    keys->holdElsewhere({14, kCtl | kOpt}, true);
    imported.transcribeShortcut = "control+option+e";
    service->followStored(imported);
    EXPECT_FALSE(service->hotKeys().count("dictate")) << "the previous keys are not kept";
    EXPECT_EQ(held, (std::vector<std::optional<HeldShortcut>>{HeldShortcut{"control+option+e"}}));

    // A bare key from a file is refused as Settings would refuse it.
    imported.rewriteShortcut = "q";
    service->followStored(imported);
    EXPECT_EQ(service->hotKeys().at("rewrite")->combination(), (KeyCombination{49, kOpt | kShift}));
    EXPECT_EQ(logged("Shortcut q stored for rewrite is not used"), 1);

    service->unregisterAll();
    imported.transcribeShortcut = "control+option+f";
    service->followStored(imported);
    EXPECT_TRUE(service->hotKeys().empty()) << "nothing comes back after quit";
}
