/*
 * Checks the menu bar in two layers. The first tests call plain functions that turn a status, a
 * provider choice or a picker rectangle into marks, texts and menu frames. The rest use a fixture
 * that builds a MenuBarController over an AppState, with fake button, popover and platform
 * services, and reads the results from the popover model and from shared records of marks and
 * events. A test prepares what must hold at construction, calls makeController, then changes state
 * or calls the model. Time moves only when the test advances the platform loop, so clocks and
 * delays are exact.
 */
#include "app/settings/AppStateFakes.h"

#include "platform/HotKeys.h"
#include "platform/memory/MemoryPasteboard.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/menubar/MenuBarPopoverModel.h"
#include "ui/menubar/MenuBarStatus.h"
#include "ui/menubar/ProviderPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::ui {
namespace {

using platform::Duration;

// Matching is exact and case-sensitive: "Recording" gets the idle mark and the rest layout, just
// as an empty or unlisted status does. Mark and layout are separate answers, so "pasting" shows
// the success mark while the popover is already back at rest.
TEST(MenuBarStatus, StatusMapsToMarkAndLayout) {
    struct Case {
        std::string status;
        BrandMarkStatus mark;
        PopoverLayout layout;
    };
    const Case cases[] = {
        {"idle", BrandMarkStatus::idle, PopoverLayout::rest},
        {"ready", BrandMarkStatus::idle, PopoverLayout::rest},
        {"Idle", BrandMarkStatus::idle, PopoverLayout::rest},
        {"", BrandMarkStatus::idle, PopoverLayout::rest},
        {"previewing", BrandMarkStatus::idle, PopoverLayout::rest},
        {"recording", BrandMarkStatus::recording, PopoverLayout::recording},
        {"transcribing", BrandMarkStatus::processing, PopoverLayout::polishing},
        {"processing", BrandMarkStatus::processing, PopoverLayout::polishing},
        {"pasting", BrandMarkStatus::success, PopoverLayout::rest},
        {"Recording", BrandMarkStatus::idle, PopoverLayout::rest},
    };
    for (const auto& c : cases) {
        // The checks do not stop the loop, so one run reports every wrong row, and the streamed
        // status tells which row failed.
        EXPECT_EQ(brandMarkStatusFor(c.status), c.mark) << c.status;
        EXPECT_EQ(popoverLayoutFor(c.status), c.layout) << c.status;
    }
}

// Minutes are never rolled into hours: 3605 seconds is 60 * 60 + 5 and reads "60m 5s". The minutes
// part appears from 60 seconds on, and the seconds are then kept even when zero, as in "1m 0s".
TEST(MenuBarStatus, ElapsedTime) {
    const std::pair<std::int64_t, std::string> elapsed[] = {
        {0, "0s"}, {59, "59s"}, {60, "1m 0s"}, {75, "1m 15s"}, {125, "2m 5s"}, {3605, "60m 5s"}};
    for (const auto& [s, text] : elapsed) EXPECT_EQ(formatElapsed(s), text);
}

// Each row puts one choice and one readiness through three functions that must agree with each
// other: the pill's label, its not-ready flag and the name used on the polishing card.
TEST(ProviderPicker, LabelsColoursAndMenuItems) {
    struct Case {
        std::string current;
        ProviderReadiness readiness;
        std::string label;
        // True only where the local model is chosen and missing. There the pill and the card
        // differ on purpose: with "mlx_tamrin" chosen and "apple_intelligence" picked, the pill
        // asks for setup while the card names the system language model that will do the work.
        bool notReady;
        std::string polishing;  // the polishing card's name
    };
    // `polishing` is the routing's pick for the next dictation: the pill names it, whatever was
    // chosen, so Safe Mode, the polish level and a per-application provider show as they act.
    auto planned = [](bool system, bool local, std::string polishing) {
        // The third member is optional, and empty is not the same as absent. An empty string is a
        // pick that means nothing polishes, while std::nullopt, used in the last row, means there
        // is no pick and the names fall back to the user's choice.
        return ProviderReadiness{system, local, std::move(polishing)};
    };
    const Case cases[] = {
        {"apple_intelligence", planned(true, false, "apple_intelligence"), "System language model", false,
         "the system language model"},
        // A system model this machine lacks is never shown "Off" in the warning colour: the pill
        // names what polishes instead.
        {"apple_intelligence", planned(false, true, "mlx_tamrin"), "Vantrel AI", false, "Vantrel AI"},
        {"apple_intelligence", planned(false, false, "rule_based"), "Built-in polishing", false, "built-in polishing"},
        {"mlx_tamrin", planned(false, true, "mlx_tamrin"), "Vantrel AI", false, "Vantrel AI"},
        // Safe Mode with the model on disk: the rules polish, and the pill says so.
        {"mlx_tamrin", planned(false, true, "rule_based"), "Built-in polishing", false, "built-in polishing"},
        // Polish level "none": nothing polishes.
        {"mlx_tamrin", planned(false, true, ""), "No polishing", false, "no polishing"},
        // A per-application provider for the application in front.
        {"rule_based", planned(false, true, "mlx_tamrin"), "Vantrel AI", false, "Vantrel AI"},
        // Chosen and missing its model: the user's own choice, and one they can set up.
        {"mlx_tamrin", planned(true, false, "apple_intelligence"), "Vantrel AI Setup Needed", true,
         "the system language model"},
        {"mlx_tamrin", planned(false, false, "rule_based"), "Vantrel AI Setup Needed", true, "built-in polishing"},
        {"rule_based", planned(true, true, "rule_based"), "Built-in polishing", false, "built-in polishing"},
        {"local_llm", planned(false, false, "rule_based"), "Built-in polishing", false, "built-in polishing"},
        {"someday_provider", planned(false, false, "someday_provider"), "AI Polishing", false, "AI polishing"},
        // No routing wired in: the choice is named.
        {"rule_based", {false, false, std::nullopt}, "Built-in polishing", false, "built-in polishing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(providerLabel(c.current, c.readiness), c.label) << c.current;
        EXPECT_EQ(providerNotReady(c.current, c.readiness), c.notReady) << c.current;
        EXPECT_EQ(polishingProviderName(c.current, c.readiness), c.polishing) << c.current;
    }
    // The check mark follows the choice and the enabled flag follows readiness, independently.
    // With "mlx_tamrin" chosen and only the system model present, item 1 is therefore checked and
    // disabled at once. Callers index the items, so their order (system, local, built-in) matters.
    const auto items = providerMenuItems("mlx_tamrin", {true, false, std::nullopt});
    EXPECT_EQ(items[0].title, "System language model");
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].identifier, "mlx_tamrin");
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[2].identifier, "rule_based");
    EXPECT_FALSE(items[2].checked);
    EXPECT_TRUE(items[2].enabled);
    // A system model that is missing stays in the menu, disabled and with the reason in its title,
    // so the indexes do not shift. The built-in item needs no model and is enabled even when both
    // readiness flags are false.
    const auto builtIn = providerMenuItems("rule_based", {false, false, std::nullopt});
    EXPECT_EQ(builtIn[0].title, "System language model (not available here)");
    EXPECT_FALSE(builtIn[0].enabled);
    EXPECT_TRUE(builtIn[2].checked);
    EXPECT_TRUE(builtIn[2].enabled);
    EXPECT_EQ(builtIn[2].title, "Built-in polishing");
    // Coordinates are printed with one decimal, so 40 becomes "40.0". The two flags in the line
    // come from the readiness, not from the chosen provider.
    EXPECT_EQ(presentingMenuLogLine(812.5, 40, {true, false, std::nullopt}, "rule_based"),
              "[TRAY PICKER] Presenting menu at (812.5, 40.0), ai=true vantrel=false current=rule_based");
}

// The provider menu opens below its picker, never over it, and keeps clear of the screen's edges;
// with no room below (a popover at the bottom of the screen) it opens above.
TEST(ProviderPicker, MenuOpensBesideThePickerInsideTheScreen) {
    const platform::Rect screen{0, 0, 1366, 768};
    struct Case {
        const char* name;
        platform::Rect picker;
        platform::Rect expected;
    };
    // The menu keeps 4 from the picker and 8 from the screen's edges. Below: 200 + 30 + 4 = 234.
    // At the right edge x is pulled back to 1366 - 8 - 240 = 1118. At the bottom 680 + 30 + 4 + 96
    // = 810 passes the limit of 760, so the menu goes above, at 680 - 4 - 96 = 580.
    const Case cases[] = {
        {"room below", {1100, 200, 220, 30}, {1100, 234, 240, 96}},
        {"near the right edge", {1200, 200, 160, 30}, {1118, 234, 240, 96}},
        {"near the bottom", {900, 680, 220, 30}, {900, 580, 240, 96}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = providerMenuFrame(c.picker, 240, 96, screen);
        EXPECT_EQ(f.x, c.expected.x);
        EXPECT_EQ(f.y, c.expected.y);
        // Strict comparisons: rectangles that merely share an edge do not count as overlapping.
        const bool overlapsPicker = f.y < c.picker.y + c.picker.height && f.y + f.height > c.picker.y &&
                                    f.x < c.picker.x + c.picker.width && f.x + f.width > c.picker.x;
        EXPECT_FALSE(overlapsPicker);
        EXPECT_GE(f.x, 8);
        EXPECT_LE(f.x + f.width, 1366 - 8);
        EXPECT_LE(f.y + f.height, 768 - 8);
    }
}

// Leaving out the processed text gives std::nullopt, which is a different input from an empty
// string. The tests use both, since both must fall back to the original words.
RecentTranscription entry(std::int64_t id, std::string original, std::optional<std::string> processed = std::nullopt) {
    RecentTranscription e;
    e.id = id;
    e.originalText = std::move(original);
    e.processedText = std::move(processed);
    return e;
}

// The in-memory status button and popover the controller drives in these tests.
struct FakeButton final : MenuBarStatusButton {
    // Points at the fixture's list rather than owning one, because the controller drops its button
    // when the tray icon is turned off. The marks of successive buttons thus land in one history
    // that survives them.
    std::vector<BrandMarkStatus>* marks;
    std::function<void()> click;
    explicit FakeButton(std::vector<BrandMarkStatus>* m) : marks(m) {}
    void setMark(BrandMarkStatus s) override { marks->push_back(s); }
    void setClickHandler(std::function<void()> h) override { click = std::move(h); }
    // No position is reported for the button, so the popover has to be shown without an anchor
    // rectangle.
    std::optional<platform::Rect> frame() const override { return std::nullopt; }
};

struct FakePopover final : MenuBarPopover {
    // Points at the fixture's flag, so the event callbacks can read whether the popover was open
    // at the moment an action ran.
    bool* shown;
    std::function<void()> closed;
    explicit FakePopover(bool* s) : shown(s) {}
    void show(std::optional<platform::Rect>) override { *shown = true; }
    void close() override {
        *shown = false;
        // Runs after the flag is cleared, so a handler that asks isShown() already gets false. The
        // handler may not have been set yet, hence the test.
        if (closed) closed();
    }
    bool isShown() const override { return *shown; }
    void setClosedHandler(std::function<void()> h) override { closed = std::move(h); }
};

// Member order matters here. The controller is declared after the state, the marks and the shown
// flag, so it is destroyed before them, and it and its fakes hold plain pointers to all three.
struct MenuBarTest : ::testing::Test, testing::AppStateHarness {
    std::shared_ptr<platform::memory::MemoryPasteboard> pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    std::unique_ptr<AppState> state;
    std::vector<BrandMarkStatus> marks;
    int buttonsMade = 0;
    bool popoverShown = false;
    std::vector<std::string> events;
    std::unique_ptr<MenuBarController> controller;
    // Not owned: the controller holds the popover, and this stays null until it has asked
    // makePopover for one.
    FakePopover* fakePopover = nullptr;
    // The routing's pick the application hands the controller; none: not wired.
    std::optional<std::string> polishing;

    // The popover closing by itself (a click elsewhere).
    void popoverClosed() {
        // Calls only the handler and leaves the shown flag as it is. A test must set popoverShown
        // to false first, or the popover would still count as open.
        if (fakePopover->closed) fakePopover->closed();
    }

    MenuBarTest() {
        // The pasteboard is put into the platform services before AppState is built from its
        // dependencies, so the tests read back the same object that copying writes to.
        platform::Platform::update([&](platform::Services& s) { s.pasteboard = pasteboard; });
        state = std::make_unique<AppState>(dependencies());
    }
    // Not called by the constructor, because some inputs must be in place first: the tray setting
    // if the item is to be absent at the start, and `polishing` if a routing is to be wired.
    // Calling it again replaces the controller but keeps the same AppState.
    void makeController() {
        MenuBarController::Dependencies d;
        d.state = state.get();
        d.makeStatusButton = [this] {
            ++buttonsMade;
            return std::make_unique<FakeButton>(&marks);
        };
        d.makePopover = [this](MenuBarPopoverModel&) {
            auto p = std::make_unique<FakePopover>(&popoverShown);
            fakePopover = p.get();
            return p;
        };
        // Worked out from the fakes at each call, so a test can add or remove a model halfway and
        // see the texts change. The pick is left empty here; it arrives through polishingProvider
        // below.
        d.readiness = [this] { return ProviderReadiness{systemModel->available, localModel->available.size() > 0, std::nullopt}; };
        d.cancelDictation = [this] { events.push_back("cancel"); };
        d.desktopPermissions = DesktopPermissions::readInstalled;
        // Whether a routing exists is settled now, but its value is read at each call. Once wired,
        // `polishing` may be changed by a test but must not be reset, since the lambda
        // dereferences it.
        if (polishing) d.polishingProvider = [this] { return *polishing; };
        controller = std::make_unique<MenuBarController>(std::move(d));
        controller->onSelectProvider = [this](const std::string& id) {
            // Each event carries the popover's state at the time of the callback. That is how a
            // test proves order: "closed" in the text means the popover went away before the
            // action ran.
            events.push_back(std::string("select ") + id + (popoverShown ? " open" : " closed"));
            // Stores the choice as well, so a test can follow a pick from the menu through to the
            // settings.
            state->updateSetting(&AppSettings::postProcessProviderId, id);
        };
        controller->onOpenSettings = [this] { events.push_back(popoverShown ? "settings open" : "settings closed"); };
        controller->onOpenShortcutSettings = [this] { events.push_back(popoverShown ? "shortcuts open" : "shortcuts closed"); };
        controller->onOpenMainWindow = [this] { events.push_back(popoverShown ? "main open" : "main closed"); };
    }
    void setStatus(const std::string& s) {
        state->updateStatus(s);
        // Runs whatever the status change queued on the loop, so a test can check the result on
        // its next line.
        platform.loop->runUntilIdle();
    }
};

TEST_F(MenuBarTest, TrayIconFollowsTheSettingAndTheStatus) {
    // Set before the controller exists, to show that it reads the setting when built and not only
    // when it changes.
    state->updateSetting(&AppSettings::showTrayIcon, false);
    makeController();
    EXPECT_FALSE(controller->hasStatusItem());
    state->updateSetting(&AppSettings::showTrayIcon, true);
    ASSERT_TRUE(controller->hasStatusItem());
    // A new button is given the current mark at once, without waiting for a status change.
    EXPECT_EQ(marks, std::vector<BrandMarkStatus>{BrandMarkStatus::idle});
    // Another setting leaves the item and its mark alone.
    state->updateSetting(&AppSettings::postProcessEnabled, false);
    EXPECT_EQ(buttonsMade, 1);
    EXPECT_EQ(marks.size(), 1u);
    setStatus("recording");
    setStatus("transcribing");
    setStatus("pasting");
    setStatus("Idle");
    // Compares the whole history, so a mark that was set twice or skipped fails too, not just a
    // wrong last one. "Idle" with a capital ends at the idle mark like any status that is not
    // listed.
    EXPECT_EQ(marks, (std::vector<BrandMarkStatus>{BrandMarkStatus::idle, BrandMarkStatus::recording,
                                                   BrandMarkStatus::processing, BrandMarkStatus::success,
                                                   BrandMarkStatus::idle}));
    state->updateSetting(&AppSettings::showTrayIcon, false);
    EXPECT_FALSE(controller->hasStatusItem());
    state->updateSetting(&AppSettings::showTrayIcon, true);
    // Turning the icon back on makes a second button; the first is not kept hidden and reused.
    EXPECT_EQ(buttonsMade, 2);
}

TEST_F(MenuBarTest, ToggleReloadsHistoryAndRunsTheClockOnlyWhileShown) {
    // Seven entries, two more than the popover asks for, so the limit of 5 is what cuts the list.
    for (int i = 0; i < 7; ++i) history->entries.push_back(entry(10 - i, "entry " + std::to_string(i)));
    makeController();
    // Forgets fetches made while the controller was being set up, so the next check sees only the
    // one caused by opening.
    history->fetchLimits.clear();
    controller->togglePopover();
    EXPECT_TRUE(controller->isPopoverShown());
    EXPECT_EQ(history->fetchLimits, std::vector<std::size_t>{5});
    EXPECT_EQ(state->recentTranscriptions().size(), 5u);
    EXPECT_EQ(controller->popoverModel().latestEntries().size(), 1u);
    EXPECT_TRUE(controller->popoverModel().clockRunning());
    controller->togglePopover();
    EXPECT_FALSE(controller->isPopoverShown());
    EXPECT_FALSE(controller->popoverModel().clockRunning());
    // The click on the status item that took the focus from the open popover does not reopen it.
    platform.loop->advance(Duration(1));
    controller->togglePopover();
    ASSERT_TRUE(controller->isPopoverShown());
    // Plays the popover closing by itself: the flag goes down first, then the handler runs. The
    // toggle that follows in the same instant is swallowed, while one half a second later opens
    // the popover again.
    popoverShown = false;
    popoverClosed();
    controller->togglePopover();
    EXPECT_FALSE(controller->isPopoverShown());
    EXPECT_FALSE(controller->popoverModel().clockRunning());
    platform.loop->advance(Duration(0.5));
    controller->togglePopover();
    EXPECT_TRUE(controller->isPopoverShown());
}

TEST_F(MenuBarTest, ActionsCloseThePopoverBeforeTheyRun) {
    // Needed for item 0 to be enabled; picking a disabled item does nothing, as the end of this
    // test shows with item 1.
    systemModel->available = true;
    makeController();
    controller->showPopover();
    auto& model = controller->popoverModel();
    model.selectProvider(model.providerMenu()[0]);
    EXPECT_EQ(events, std::vector<std::string>{"select apple_intelligence closed"});
    EXPECT_EQ(state->settings().postProcessProviderId, "apple_intelligence");
    controller->showPopover();
    model.openSettings();
    EXPECT_EQ(events.back(), "settings closed");
    // A provider that is not ready cannot be picked.
    events.clear();
    model.selectProvider(model.providerMenu()[1]);
    EXPECT_TRUE(events.empty());
    // Cancel does not close the popover.
    controller->showPopover();
    model.cancelDictation();
    EXPECT_TRUE(controller->isPopoverShown());
    EXPECT_EQ(events, std::vector<std::string>{"cancel"});
}

TEST_F(MenuBarTest, RecordingClockCountsFromTheStartOfTheRecording) {
    makeController();
    auto& model = controller->popoverModel();
    controller->showPopover();
    setStatus("recording");
    EXPECT_EQ(model.layout(), PopoverLayout::recording);
    // The fraction is dropped: 125.2 seconds counts as 125, which is 2 * 60 + 5.
    platform.loop->advance(Duration(125.2));
    EXPECT_EQ(model.elapsedTime(), "2m 5s");
    setStatus("idle");
    platform.loop->advance(Duration(3));
    EXPECT_EQ(model.elapsedTime(), "2m 5s");  // kept until the next timed status ticks
    controller->closePopover();
    setStatus("processing");
    platform.loop->advance(Duration(5));
    EXPECT_EQ(model.elapsedTime(), "2m 5s");  // no clock while closed
    controller->showPopover();
    platform.loop->advance(Duration(1));
    // Counted from the start of "processing", not from the opening: 5 seconds passed while closed
    // and 1 while shown. The clock stops ticking when the popover closes, but the start time is
    // still recorded.
    EXPECT_EQ(model.elapsedTime(), "6s");
}

// The copied mark lasts more than 1 second and at most 1.6. Each copy starts its own reset, and a
// reset clears the mark only if it still names that reset's entry.
TEST_F(MenuBarTest, CopyMarkerTiming) {
    makeController();
    auto& model = controller->popoverModel();
    const auto a = entry(1, "original a", std::string("")), b = entry(2, "original b", std::string("polished b"));
    model.copyEntry(a);
    EXPECT_EQ(pasteboard->string(), "original a");  // an empty processed text copies the original
    EXPECT_EQ(model.copiedEntryId(), 1);
    platform.loop->advance(Duration(1.0));
    model.copyEntry(b);
    EXPECT_EQ(pasteboard->string(), "polished b");
    platform.loop->advance(Duration(1.0));
    // A was copied at 0 and B at 1, and it is now 2. A's reset has already run and found B's id,
    // so it did nothing; B's own comes before 2.6.
    EXPECT_EQ(model.copiedEntryId(), 2);  // A's reset leaves B's mark
    platform.loop->advance(Duration(0.6));
    EXPECT_EQ(model.copiedEntryId(), std::nullopt);
    // The same entry twice, 1 s apart: the first reset clears it.
    model.copyEntry(a);
    platform.loop->advance(Duration(1.0));
    model.copyEntry(a);
    platform.loop->advance(Duration(0.6));
    // Only 0.6 seconds after the second copy. The reset of the first copy compares ids, not
    // copies, so it finds its own entry and ends the mark early.
    EXPECT_EQ(model.copiedEntryId(), std::nullopt);
}

TEST_F(MenuBarTest, TextsNameTheChosenProviderAndShortcut) {
    // Must come before makeController, which wires the routing only if a pick is already there.
    polishing = "rule_based";
    makeController();
    auto& model = controller->popoverModel();
    state->updateSetting(&AppSettings::postProcessProviderId, std::string("mlx_tamrin"));
    state->updateSetting(&AppSettings::transcribeShortcut, std::string("ctrl+shift+d"));
    setStatus("processing");
    // Chosen but not what the routing picked (no model, Safe Mode...): the card says what polishes.
    EXPECT_EQ(model.polishingTitle(), "Polishing with built-in polishing");
    EXPECT_EQ(model.providerLabel(), "Vantrel AI Setup Needed");
    // With the model present the pill stops asking for setup and names the routing's pick, which
    // is still "rule_based" although "mlx_tamrin" is chosen.
    localModel->available = {LocalModelTier::pro};
    EXPECT_EQ(model.providerLabel(), "Built-in polishing");
    polishing = "mlx_tamrin";  // asked afresh at every drawing
    EXPECT_EQ(model.polishingTitle(), "Polishing with Vantrel AI");
    EXPECT_EQ(model.accessibilityLabel(), "Vantrel menu - polishing with Vantrel AI");
    EXPECT_EQ(model.shortcutHint(), "Ctrl + Shift + D");
    // With no transcription in the list there is only this placeholder; after one arrives without
    // processed text, its original words are shown.
    EXPECT_EQ(model.previewText(), "Transcribing...");
    state->setRecentTranscriptions({entry(3, "raw words", std::nullopt)});
    platform.loop->runUntilIdle();
    EXPECT_EQ(model.previewText(), "raw words");
    model.setAiPolishEnabled(false);
    EXPECT_FALSE(state->settings().postProcessEnabled);
}

TEST_F(MenuBarTest, AHeldDictationShortcutIsSaidInTheTitleAndChip) {
    makeController();
    auto& model = controller->popoverModel();
    int redraws = 0;
    model.setChangedHandler([&] { ++redraws; });
    EXPECT_EQ(model.title(), "Write with your voice");
    EXPECT_FALSE(model.shortcutHeld());
    state->setHeldDictationShortcut(HeldShortcut{"option+space"});
    // At least one redraw is required, not an exact number, so extra redraws do not fail the test.
    // It must come without running the loop.
    EXPECT_GE(redraws, 1);
    EXPECT_TRUE(model.shortcutHeld());
    EXPECT_EQ(model.title(), "Alt + Space is not working");
    EXPECT_EQ(model.shortcutHint(), "Taken by your desktop");
    EXPECT_EQ(model.accessibilityLabel(), "Vantrel menu - Alt + Space is not working");
    // The chip is the way out while the shortcut is held: it closes the popover and opens
    // Settings on the Shortcuts page.
    controller->showPopover();
    model.openShortcutSettings();
    EXPECT_EQ(events, (std::vector<std::string>{"shortcuts closed"}));
    state->setHeldDictationShortcut(std::nullopt);
    EXPECT_EQ(model.shortcutHint(), "Alt + Space");
    EXPECT_EQ(model.accessibilityLabel(), "Vantrel menu - ready to dictate");
    model.openShortcutSettings();  // a plain hint again: it opens nothing
    EXPECT_EQ(events.size(), 1u);
}

// What keeps dictation or the rewrite palette from working, as the Dictate page says it, in the
// popover's short form: the title, the chip and where the chip leads, and the rewrite note.
TEST_F(MenuBarTest, WhatStopsDictationOrThePaletteIsSaid) {
    using platform::PermissionStatus;
    // This one names its holder and the modifiers the switch uses, which the note's long text
    // spells out. The dictation rows leave the holder at its default and read "Taken by your
    // desktop".
    const HeldShortcut layoutSwitch{"option+shift+space", HeldShortcut::Holder::layoutSwitch,
                                    platform::ModifierFlag::option | platform::ModifierFlag::shift};
    struct Case {
        const char* name;
        bool audioInput = true;
        PermissionStatus speech = PermissionStatus::Authorized;
        bool accessibilityTrusted = true;
        bool dictationHeld = false;
        bool rewriteHeld = false;
        // An empty `opens` stands for two expectations below: the chip leads nowhere and dictation
        // is possible.
        std::string title, hint, opens;   // opens: what a press on the chip reaches
        std::optional<std::string> note;  // its short text
    };
    // A held shortcut takes the title over a missing permission, but the chip counts both: held
    // plus no audio input gives "2 items stop dictation" and leads to the main window instead of
    // the shortcuts. A held rewrite shortcut is not counted and leaves the title and chip as when
    // ready.
    const Case cases[] = {
        {"ready",
         true,
         PermissionStatus::Authorized,
         true,
         false,
         false,
         "Write with your voice",
         "Alt + Space",
         "",
         {}},
        {"no sound server",
         false,
         PermissionStatus::Authorized,
         true,
         false,
         false,
         "Cannot dictate",
         "Microphone: No audio input",
         "main closed",
         {}},
        {"no speech model",
         true,
         PermissionStatus::Denied,
         true,
         false,
         false,
         "Cannot dictate",
         "Speech Recognition: Required",
         "main closed",
         {}},
        {"no keystrokes",
         true,
         PermissionStatus::Authorized,
         false,
         false,
         false,
         "Cannot dictate",
         "Accessibility: Required",
         "main closed",
         {}},
        {"two at once",
         false,
         PermissionStatus::Denied,
         true,
         false,
         false,
         "Cannot dictate",
         "2 items stop dictation",
         "main closed",
         {}},
        {"dictation shortcut held",
         true,
         PermissionStatus::Authorized,
         true,
         true,
         false,
         "Alt + Space is not working",
         "Taken by your desktop",
         "shortcuts closed",
         {}},
        {"held and no sound server",
         false,
         PermissionStatus::Authorized,
         true,
         true,
         false,
         "Alt + Space is not working",
         "2 items stop dictation",
         "main closed",
         {}},
        {"rewrite shortcut held", true, PermissionStatus::Authorized, true, false, true, "Write with your voice",
         "Alt + Space", "", "Rewrite shortcut: Taken by the layout switch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // AppState and the fakes are shared by the rows, so each row sets all five inputs and
        // nothing carries over from the one before.
        platform.permissions->audioInput = c.audioInput;
        platform.permissions->speech = c.speech;
        platform.permissions->accessibilityTrusted = c.accessibilityTrusted;
        state->setHeldDictationShortcut(c.dictationHeld ? std::optional(HeldShortcut{"option+space"}) : std::nullopt);
        state->setHeldRewriteShortcut(c.rewriteHeld ? std::optional(layoutSwitch) : std::nullopt);
        events.clear();
        // A new controller for each row, so that each showing is a first one and the model keeps
        // no earlier reading.
        makeController();
        auto& model = controller->popoverModel();
        controller->showPopover();  // the first showing reads the desktop there and then
        EXPECT_EQ(model.title(), c.title);
        EXPECT_EQ(model.shortcutHint(), c.hint);
        EXPECT_EQ(model.canDictate(), c.opens.empty());
        EXPECT_EQ(model.accessibilityLabel(),
                  c.opens.empty() ? "Vantrel menu - ready to dictate" : "Vantrel menu - " + c.title);
        const auto note = model.rewriteNote();
        EXPECT_EQ(note ? std::optional(note->text) : std::nullopt, c.note);
        if (note) {
            EXPECT_EQ(note->detail,
                      "Rewrite shortcut: Alt + Shift + Space is taken by your keyboard's layout switch "
                      "(Alt + Shift), so it does nothing. Opens Settings, Shortcuts, to choose another.");
        }
        // One entry point for the chip, whatever it says. It picks the destination itself, and the
        // recorded event also shows that the popover closed first.
        model.openHint();
        EXPECT_EQ(events, c.opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opens});
    }
}

// While the popover shows, it follows the desktop as the Dictate page does; closed, it reads
// nothing, and opened again it reads at once.
TEST_F(MenuBarTest, ThePopoverFollowsTheDesktopWhileItShows) {
    makeController();
    auto& model = controller->popoverModel();
    int redraws = 0;
    model.setChangedHandler([&] { ++redraws; });
    controller->showPopover();
    EXPECT_EQ(model.title(), "Write with your voice");
    platform.permissions->audioInput = false;
    // One interval is enough for the next reading; the loop is then drained so that its result
    // reaches the model.
    platform.loop->advance(Duration(DesktopPermissionsWatch::kInterval));
    platform.loop->runUntilIdle();
    EXPECT_EQ(model.title(), "Cannot dictate");
    EXPECT_GE(redraws, 1);

    controller->closePopover();
    platform.permissions->audioInput = true;
    // Three intervals, so a watch left running would have noticed the change. The title is
    // expected to stay out of date until the next opening.
    platform.loop->advance(Duration(DesktopPermissionsWatch::kInterval * 3));
    platform.loop->runUntilIdle();
    EXPECT_EQ(model.title(), "Cannot dictate") << "read while closed";
    controller->showPopover();
    // No time is advanced here, so the new title has to come from the opening itself and not from
    // the next interval.
    platform.loop->runUntilIdle();
    EXPECT_EQ(model.title(), "Write with your voice") << "not read at once when opened again";
}

}  // namespace
}  // namespace vantrel::ui
