/*
 * Exercises the rewrite palette from its pure layout and text functions up to its window. The
 * content model tests drive hover, clicks and key moves directly and collect the handler calls in
 * a list. The window controller tests run against a fake panel that logs what it is told and holds
 * back fade completions, so a test decides when a fade ends. Controller and model meet in the
 * window tests: show() builds the content, a click or key reaches the model, and the resulting
 * hide appears in the panel's log.
 */
#include "ui/rewrite/model/PaletteContentModel.h"
#include "ui/rewrite/model/PalettePresentation.h"
#include "ui/rewrite/model/PaletteWindowController.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableWorkspace.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;

namespace {

// The name goes in twice, once behind "id-", so modes with different names also get different ids:
// "Legal" becomes "id-Legal".
RewriteMode mode(std::string name, std::string prompt) { return {"id-" + name, name, prompt, std::nullopt, true, "sparkles"}; }

TEST(PalettePresentation, HeightFollowsRowsAndModes) {
    struct Case {
        std::size_t actions;
        int withoutModes;
        int withModes;
    };
    // Actions sit three to a row, so 7 and 9 both need three rows and share a height. Each row
    // beyond the first adds 158 (340, 498, 656), and one row of modes adds 132 to any of them.
    // Zero actions still get the height of one row.
    for (const auto& c : {Case{9, 656, 788}, Case{7, 656, 788}, Case{6, 498, 630}, Case{4, 498, 630},
                          Case{3, 340, 472}, Case{1, 340, 472}, Case{0, 340, 472}}) {
        EXPECT_EQ(paletteHeight(c.actions, 0), c.withoutModes) << c.actions;
        EXPECT_EQ(paletteHeight(c.actions, 2), c.withModes) << c.actions;
    }
    // Modes wrap two to a row; past two rows they scroll rather than grow the panel further.
    EXPECT_EQ(paletteHeight(9, 3), 788 + 80);
    // Three modes already need a second row, which adds 80 to the 788 of a single row. Four fill
    // that row exactly, and twelve would need six rows yet still give 868.
    EXPECT_EQ(paletteHeight(9, 4), 788 + 80);
    EXPECT_EQ(paletteHeight(9, 12), 788 + 80);
}

TEST(PalettePresentation, HiddenIdsDropActionsExactlyOnce) {
    EXPECT_EQ(visiblePaletteActions({}).size(), 9u);
    // One id listed twice removes one action, and the two strings that match no id remove nothing,
    // so nine become eight. The rest keep their order: with make_longer gone, soundProfessional
    // moves up to index 2.
    const auto visible = visiblePaletteActions({"make_longer", "make_longer", "Notes", "Make It Shorter"});
    EXPECT_EQ(visible.size(), 8u);
    EXPECT_EQ(visible[1], RewriteAction::makeShorter) << "display names are not ids";
    EXPECT_EQ(visible[2], RewriteAction::soundProfessional);
    // Raw values are the ids that hiding matches on, so feeding back the complete set must leave
    // an empty list.
    std::vector<std::string> all;
    for (auto a : allRewriteActions()) all.emplace_back(rawValue(a));
    EXPECT_TRUE(visiblePaletteActions(all).empty());
}

TEST(PalettePresentation, ExcerptsCountUserPerceivedCharacters) {
    // The limit is inclusive: 60 characters at a limit of 60 come back unchanged, while 61 are cut
    // to 60 and get "..." on top, making the result longer than the limit.
    EXPECT_EQ(promptExcerpt(std::string(60, 'a'), 60), std::string(60, 'a'));
    EXPECT_EQ(promptExcerpt(std::string(61, 'a'), 60), std::string(60, 'a') + "...");
    EXPECT_EQ(promptExcerpt(std::string(120, 'b'), 120), std::string(120, 'b'));
    EXPECT_EQ(promptExcerpt(std::string(151, 'c'), 150), std::string(150, 'c') + "...");
    // Each accented letter is an "e" plus a combining accent, three bytes of UTF-8 but one
    // character to a reader. The cut must therefore fall after 60 * 3 = 180 bytes; counting bytes
    // would stop after 20 letters, and counting code points after 30.
    std::string accented;
    for (int i = 0; i < 61; ++i) accented += "e\u0301";
    EXPECT_EQ(promptExcerpt(accented, 60), accented.substr(0, 60 * 3) + "...");
}

TEST(PaletteContentModel, FirstClickWinsAndTheValuesFollow) {
    std::vector<std::string> calls;
    PaletteContentModel model(visiblePaletteActions({}), {mode("Legal", "Make it legal")},
                              {[&](RewriteAction a) { calls.emplace_back(rawValue(a)); },
                               [&](const RewriteMode& m) { calls.push_back("mode:" + m.name); },
                               [&] { calls.push_back("dismiss"); }});
    // Hover belongs to one card at a time: the second call takes it from Fix Writing without an
    // explicit leave for that card.
    model.setActionHovered(RewriteAction::fixWriting, true);
    model.setActionHovered(RewriteAction::makeShorter, true);
    EXPECT_EQ(model.actionValue(RewriteAction::fixWriting), "Available");
    EXPECT_EQ(model.actionValue(RewriteAction::makeShorter), "Hovered");
    model.setActionHovered(RewriteAction::makeShorter, false);
    EXPECT_FALSE(model.hoveredAction());

    // The first click locks the model. Later clicks on another action or on a mode return false
    // and reach no handler, so the call list keeps its single entry.
    EXPECT_TRUE(model.clickAction(RewriteAction::makeShorter));
    EXPECT_FALSE(model.clickAction(RewriteAction::fixWriting));
    EXPECT_FALSE(model.clickMode(0));
    EXPECT_EQ(calls, (std::vector<std::string>{"make_shorter"}));
    // The spinner marks just the clicked card, but the busy state is shared: mode 0 reads
    // "Processing" although it was not the one chosen.
    EXPECT_TRUE(model.showsActionSpinner(RewriteAction::makeShorter));
    EXPECT_FALSE(model.showsActionSpinner(RewriteAction::fixWriting));
    EXPECT_EQ(model.actionValue(RewriteAction::makeShorter), "Processing");
    EXPECT_EQ(model.modeValue(0), "Processing");
}

TEST(PaletteContentModel, AccessibilityTexts) {
    // These texts are static and need no model. The action hint puts the display name in lower
    // case, whereas the mode hint keeps the user's own spelling, "Legal".
    EXPECT_EQ(PaletteContentModel::actionLabel(RewriteAction::fixWriting),
              "Fix Writing: Fix grammar, spelling, and punctuation");
    EXPECT_EQ(PaletteContentModel::actionHint(RewriteAction::fixWriting),
              "Applies the fix writing rewrite action to the selected text");
    const auto legal = mode("Legal", std::string(61, 'x'));
    EXPECT_EQ(PaletteContentModel::modeLabel(legal), "Legal: rewrite mode");
    EXPECT_EQ(PaletteContentModel::modeHint(legal), "Applies the Legal rewrite mode to the selected text");
    EXPECT_EQ(PaletteContentModel::modeExcerpt(legal), std::string(60, 'x') + "...");
}

// The palette from the keyboard: nine actions (three rows of three) and three modes (two to a row).
TEST(PaletteContentModel, KeysMoveTheFocusThroughTheGrid) {
    using K = PaletteKey;
    struct Row {
        const char* name;
        std::vector<PaletteKey> keys;
        std::size_t focused;  // 0-8 actions, 9-11 modes
    };
    // Focus is one index running through actions and then modes. Changing section keeps the column
    // where it can: from action 8, column 2, Down reaches mode index 10, because the first mode
    // row has just two columns. Up from 10 goes to 7, the same column in the last action row.
    const std::vector<Row> rows = {
        {"the first Down focuses Fix Writing", {K::down}, 0},
        {"the first Up focuses the last card", {K::up}, 11},
        {"Down moves a row", {K::down, K::down}, 3},
        {"Right, then Down keeps the column", {K::down, K::right, K::down}, 4},
        {"Down from the last action row enters the modes", {K::down, K::down, K::down, K::down}, 9},
        {"the column carries into the modes as far as they go",
         {K::right, K::right, K::right, K::down, K::down, K::down},
         10},
        {"Down through the mode rows", {K::down, K::down, K::down, K::down, K::down}, 11},
        {"Down in the last row stays", {K::up, K::down}, 11},
        {"Up from the first mode row returns to the actions", {K::up, K::up, K::up}, 6},
        {"Up from the second mode lands above it", {K::up, K::left, K::up}, 7},
        {"Up in the first row stays", {K::down, K::up}, 0},
        {"Left stops at the first card", {K::down, K::left, K::left}, 0},
        {"Right stops at the last card", {K::up, K::right}, 11},
        {"Tab wraps forward", {K::up, K::next}, 0},
        {"Shift+Tab wraps back", {K::next, K::previous}, 11},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PaletteContentModel model(visiblePaletteActions({}), {mode("A", "a"), mode("B", "b"), mode("C", "c")}, {});
        EXPECT_FALSE(model.focusedCard());
        // A move that is stopped at an edge still returns true, as in the row where Up then Down
        // stays on 11. False is left for a palette that is busy or has no cards.
        for (auto key : r.keys) EXPECT_TRUE(model.moveFocus(key));
        EXPECT_EQ(model.focusedCard(), r.focused);
        // Modes follow the nine actions in the shared index, so subtracting 9 gives the mode's own
        // index.
        if (r.focused >= 9) {
            EXPECT_TRUE(model.isModeFocused(r.focused - 9));
        }
    }
}

TEST(PaletteContentModel, ReturnRunsTheFocusedCardOnce) {
    std::vector<std::string> calls;
    auto make = [&](std::vector<RewriteMode> modes) {
        return PaletteContentModel(visiblePaletteActions({"make_shorter"}), std::move(modes),
                                   {[&](RewriteAction a) { calls.emplace_back(rawValue(a)); },
                                    [&](const RewriteMode& m) { calls.push_back("mode:" + m.name); }, nullptr});
    };
    auto model = make({});
    EXPECT_FALSE(model.activateFocused()) << "nothing focused yet";
    model.moveFocus(PaletteKey::down);
    model.moveFocus(PaletteKey::right);
    EXPECT_TRUE(model.isActionFocused(RewriteAction::makeLonger)) << "a hidden action takes no place";
    EXPECT_TRUE(model.activateFocused());
    EXPECT_TRUE(model.showsActionSpinner(RewriteAction::makeLonger));
    EXPECT_FALSE(model.activateFocused());
    EXPECT_FALSE(model.moveFocus(PaletteKey::down)) << "the palette is busy";
    EXPECT_EQ(calls, (std::vector<std::string>{"make_longer"}));

    auto withModes = make({mode("Legal", "p"), mode("Slack", "q")});
    // From no focus, Up picks the last card overall, which is the second mode, Slack.
    withModes.moveFocus(PaletteKey::up);
    EXPECT_TRUE(withModes.activateFocused());
    EXPECT_EQ(calls.back(), "mode:Slack");

    PaletteContentModel empty({}, {}, {});
    EXPECT_FALSE(empty.moveFocus(PaletteKey::down));
    EXPECT_FALSE(empty.focusedCard());
}

// Stands in for the real panel. Frame changes are stored but not logged, so the expected event
// lists hold just content, alpha, ordering and fades. Alpha is truncated to an integer in the log,
// so any value from 0 up to but not including 1 reads "alpha 0".
struct RecordingPanel final : PalettePanelPort {
    std::vector<std::string> events;
    Rect current{5, 5, 540, 568};
    std::optional<Rect> screen = Rect{0, 0, 1920, 1080};
    std::vector<std::function<void()>> pendingFades;
    void setContent(std::shared_ptr<PaletteContentModel>) override { events.push_back("content"); }
    void setFrame(Rect f) override { current = f; }
    Rect frame() const override { return current; }
    // Mutable because workArea() is const yet has to note which window frame it was asked about.
    mutable std::optional<WindowFrame> askedFor;
    std::optional<Rect> workArea(std::optional<WindowFrame> activeWindow) const override {
        askedFor = activeWindow;
        return screen;
    }
    void setAlpha(double a) override { events.push_back("alpha " + std::to_string(static_cast<int>(a))); }
    void orderFrontAndFadeIn(double) override { events.push_back("front"); }
    void fadeOut(double, std::function<void()> done) override {
        events.push_back("fadeOut");
        // The completion is kept rather than run, which leaves the fade in progress until a test
        // calls it.
        pendingFades.push_back(std::move(done));
    }
    void orderOut() override { events.push_back("out"); }
};

class PaletteWindowTest : public ::testing::Test {
protected:
    memory::MemoryPlatform platform;
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    // Built from platform.loop, so platform must be declared first; window comes last because it
    // takes both panel and workspace.
    std::shared_ptr<memory::SettableWorkspace> workspace = std::make_shared<memory::SettableWorkspace>(platform.loop);
    PaletteWindowController window{panel, workspace};
};

TEST_F(PaletteWindowTest, ShowSizesCentresAndFadesIn) {
    window.show({}, {mode("Legal", "p")}, nullptr, nullptr);
    EXPECT_EQ(panel->current.width, 540);
    EXPECT_EQ(panel->current.height, 788);
    // Centring on 1920x1080 puts x at 1920/2 - 540/2 = 690 and y at 1080/2 - 788/2 = 146. Alpha
    // goes to 0 before the panel is ordered front, so it does not flash up opaque ahead of the
    // fade.
    EXPECT_EQ(panel->current.x, 960 - 270);
    EXPECT_EQ(panel->current.y, 540 - 394);
    EXPECT_EQ(panel->events, (std::vector<std::string>{"content", "alpha 0", "front"}));

    panel->screen.reset();
    panel->current.x = 77;
    // Hiding one action leaves eight, still three rows, so the height is 656 without modes. Size
    // is applied even when no work area is known.
    window.show({"fix_writing"}, {}, nullptr, nullptr);
    EXPECT_EQ(panel->current.x, 77) << "no screen: the origin stays";
    EXPECT_EQ(panel->current.height, 656);
}

// The palette centres on the free area of the monitor the user works on (the port picks it from
// the active window's frame) and is never taller or wider than it: its content scrolls instead.
TEST_F(PaletteWindowTest, FrameFitsTheFreeAreaOfTheActiveWindowsMonitor) {
    struct Case {
        const char* name;
        Rect area;
        double height;
        Rect expected;
    };
    const Case cases[] = {
        {"1920x1080 holds the design", {0, 0, 1920, 1080}, 788, {690, 146, 540, 788}},
        {"1366x768 under a 30 px panel", {0, 30, 1366, 738}, 916, {413, 30, 540, 738}},
        {"1280x720", {0, 0, 1280, 720}, 916, {370, 0, 540, 720}},
        {"second monitor to the right", {1366, 0, 1366, 768}, 656, {1779, 56, 540, 656}},
        {"narrower than the palette", {0, 0, 480, 640}, 500, {0, 70, 480, 500}},
    };
    for (const auto& c : cases) {
        // The area's own origin counts: on the second monitor x is 1366 + (1366 - 540) / 2 = 1779.
        // A height of 916 is cut to the 738 available and then starts at the area's top, 30.
        const Rect f = paletteFrame({5, 5, 540, 568}, c.height, c.area);
        EXPECT_EQ(f.x, c.expected.x) << c.name;
        EXPECT_EQ(f.y, c.expected.y) << c.name;
        EXPECT_EQ(f.width, c.expected.width) << c.name;
        EXPECT_EQ(f.height, c.expected.height) << c.name;
    }

    // The fake returns the same work area whatever it is asked, so the check is on the frame
    // handed to it, not on where the palette lands.
    workspace->addWindow(7, {1500, 100, 600, 400});
    workspace->setActiveWindow(7);
    window.show({}, {}, nullptr, nullptr);
    ASSERT_TRUE(panel->askedFor);
    EXPECT_EQ(*panel->askedFor, (WindowFrame{1500, 100, 600, 400})) << "the monitor of the window with the keyboard";
}

// The choice hides the palette, then goes to the handler; the palette brings no window forward
// itself: the result goes back to its window in its turn among the pastes, and activating by
// application would bring another window of the same program.
TEST_F(PaletteWindowTest, ChoiceHidesThenCallsTheHandlerActivatingNothing) {
    std::vector<std::string> order;
    // The handler copies the newest panel event at the moment it runs. Finding "alpha 0" there
    // proves that both hiding steps came before the call.
    window.show(
        {}, {}, [&](RewriteAction) { order.push_back(panel->events.back()); }, nullptr);
    panel->events.clear();
    window.content()->clickAction(RewriteAction::fixWriting);
    // A choice orders the panel out at once, with no fadeOut entry, unlike Escape or the close
    // button.
    EXPECT_EQ(panel->events, (std::vector<std::string>{"out", "alpha 0"}));
    EXPECT_EQ(order, (std::vector<std::string>{"alpha 0"}));
    EXPECT_TRUE(workspace->activations().empty());
    EXPECT_TRUE(workspace->windowActivations().empty());
}

TEST_F(PaletteWindowTest, ReturnOnTheFocusedCardChoosesIt) {
    std::vector<RewriteAction> chosen;
    window.show(
        {}, {}, [&](RewriteAction a) { chosen.push_back(a); }, nullptr);
    panel->events.clear();
    EXPECT_TRUE(window.handleKey(PaletteKey::down));
    EXPECT_TRUE(window.handleKey(PaletteKey::activate));
    EXPECT_EQ(chosen, std::vector<RewriteAction>{RewriteAction::fixWriting});
    EXPECT_EQ(panel->events, (std::vector<std::string>{"out", "alpha 0"}));
    EXPECT_FALSE(window.handleKey(PaletteKey::down)) << "hidden: keys are no longer the palette's";
}

TEST_F(PaletteWindowTest, StaleFadeCompletionLeavesTheNewShowingOpen) {
    window.show({}, {}, nullptr, nullptr);
    EXPECT_FALSE(window.handleKey(PaletteKey::activate)) << "no card focused";
    EXPECT_TRUE(window.handleKey(PaletteKey::escape));  // fade out
    window.show({}, {}, nullptr, nullptr);              // the shortcut again within the fade
    panel->events.clear();
    // Runs the completion of the first fade after the palette was shown again. It must do nothing,
    // since ordering out here would close the new showing.
    panel->pendingFades.front()();
    EXPECT_TRUE(panel->events.empty());
    EXPECT_TRUE(window.isShown());

    window.content()->close();  // the close button
    // The latest fade belongs to the current showing, so its completion does take the panel off
    // the screen.
    panel->pendingFades.back()();
    EXPECT_EQ(panel->events, (std::vector<std::string>{"fadeOut", "out"}));
    EXPECT_FALSE(window.isShown());
}

}  // namespace
