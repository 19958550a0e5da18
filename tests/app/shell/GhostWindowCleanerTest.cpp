/*
 * Checks how nearly transparent panels that still sit on screen are found, dismissed and kept from
 * swallowing clicks. A pure predicate decides from kind, visibility, alpha and fade state whether
 * a window is an orphan. The fixture tests run the same rule through its two triggers: a repeating
 * timer, and a redirected click that queues a sweep and a window dump on the loop. Time and queued
 * work move only when a test advances or drains the in-memory loop, so a result that is queued can
 * be checked only after that.
 */
#include "app/shell/GhostWindowCleaner.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/MemoryWindowSystem.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

// Gives each test its own platform, window list and cleaner, with a visible main window at index 0
// of the list. The timer is not started here, so a test that never calls start() sees only the
// sweeps its clicks queue.
struct CleanerFixture : ::testing::Test {
    MemoryPlatform p;
    std::shared_ptr<MemoryWindowSystem> windows = std::make_shared<MemoryWindowSystem>();
    // Built before the constructor body swaps in the window system, so the cleaner has to look
    // that service up when it works, not when it is constructed.
    std::shared_ptr<GhostWindowCleaner> cleaner = std::make_shared<GhostWindowCleaner>();
    std::shared_ptr<FakeWindow> main = std::make_shared<FakeWindow>("MainWindow");

    CleanerFixture() {
        Platform::update([&](Services& s) { s.windowSystem = windows; });
        main->titleText = "Vantrel";
        main->frameRect = {250, 125, 1100, 750};
        windows->addWindow(main);
        // The main window must be on screen for clicks to be redirected to it, and key for the
        // diagnostic dump to report it as such.
        main->makeKeyAndOrderFront();
    }
    // The default frame spans x 1020 to 1380 and y 80 to 152, so a click at (1100, 100) falls
    // inside it and one at (10, 10) outside.
    std::shared_ptr<FakeWindow> panel(PanelKind kind, double alpha, bool visible = true,
                                      const char* name = "PreviewPopupWindow") {
        auto w = std::make_shared<FakeWindow>(name, kind);
        w->alpha = alpha;
        w->visible = visible;
        w->frameRect = {1020, 80, 360, 72};
        windows->addWindow(w);
        return w;
    }
    // Counts matching log lines, not occurrences: a line that holds the text twice adds one.
    int countLines(std::string_view text) const {
        int n = 0;
        for (const auto& l : p.log->lines()) n += l.line.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST(GhostWindowCleanerPredicate, Table) {
    using K = PanelKind;
    struct Case {
        const char* what;
        // The values are, in order: is the main window, panel kind, visible, alpha, fading in.
        OrphanCandidate candidate;
        bool orphan;
    };
    // The limit is exclusive, so 0.04 is an orphan and 0.05 is not. The recording overlay is
    // stricter: 0.02 is left alone and only exactly 0 counts.
    const Case cases[] = {
        {"visible panel just below the threshold", {false, K::previewPopup, true, 0.04, false}, true},
        {"at the threshold", {false, K::previewPopup, true, 0.05, false}, false},
        {"fully transparent panel", {false, K::rewritePalette, true, 0.0, false}, true},
        {"unknown panel kind", {false, K::other, true, 0.01, false}, true},
        {"hidden panel", {false, K::previewPopup, false, 0.0, false}, false},
        {"not a panel", {false, K::none, true, 0.0, false}, false},
        {"the main window", {true, K::previewPopup, true, 0.0, false}, false},
        {"overlay on its way in or out", {false, K::recordingOverlay, true, 0.02, false}, false},
        {"overlay at exactly 0, still visible", {false, K::recordingOverlay, true, 0.0, false}, true},
        // A fade-in starts at 0: a sweep in its first frames must not remove the panel.
        {"preview fading in from 0", {false, K::previewPopup, true, 0.0, true}, false},
        {"palette fading in at 0.03", {false, K::rewritePalette, true, 0.03, true}, false},
        {"overlay fading in from 0", {false, K::recordingOverlay, true, 0.0, true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GhostWindowCleaner::isOrphanPanel(c.candidate), c.orphan) << c.what;
}

// Whole numbers gain one decimal, while 0.25 keeps both of its digits.
TEST(GhostWindowCleanerFormat, FramesAsTheLogShowsThem) {
    EXPECT_EQ(GhostWindowCleaner::formatFrame({1020, 80, 360, 72}), "(1020.0, 80.0, 360.0, 72.0)");
    EXPECT_EQ(GhostWindowCleaner::formatFrame({10.5, -3, 0.25, 0}), "(10.5, -3.0, 0.25, 0.0)");
}

TEST_F(CleanerFixture, TimerSweepsOrphansWithinASecondAndLeavesTheRest) {
    auto orphan = panel(PanelKind::previewPopup, 0.04);
    auto opaque = panel(PanelKind::previewPopup, 0.05);
    auto hidden = panel(PanelKind::previewPopup, 0.0, false);
    auto fadingIn = panel(PanelKind::rewritePalette, 0.0, true, "RewritePaletteWindow");
    fadingIn->fadingIn = true;

    cleaner->start();
    // Half the period has passed, so nothing is swept yet; the second half brings the first sweep.
    p.loop->advance(Duration{0.5});
    EXPECT_TRUE(orphan->visible);
    p.loop->advance(Duration{0.5});
    EXPECT_FALSE(orphan->visible);
    // Dismissal also drops the alpha from 0.04 to 0, besides hiding the panel.
    EXPECT_EQ(orphan->alpha, 0.0);
    EXPECT_TRUE(opaque->visible);
    // A panel that is already hidden is skipped, not ordered out again.
    EXPECT_EQ(hidden->orderOutCount, 0);
    EXPECT_TRUE(fadingIn->visible);
    EXPECT_TRUE(main->visible);
    EXPECT_EQ(countLines("GhostWindowCleaner: dismissed orphan window"), 1);
    EXPECT_TRUE(p.log->contains(
        "[INFO] GhostWindowCleaner: dismissed orphan window 'PreviewPopupWindow' frame=(1020.0, 80.0, 360.0, 72.0)"));

    // Once its fade stops short (or never starts), the panel is an orphan like any other.
    fadingIn->setAlphaValue(0.01);
    // The fade-in flag was exempting this panel, so its dismissal depends on setAlphaValue having
    // ended the fade.
    p.loop->advance(Duration{1.0});
    EXPECT_FALSE(fadingIn->visible);

    // A further start replaces the timer instead of adding one: one sweep per second.
    cleaner->start();
    cleaner->start();
    p.loop->runUntilIdle();
    // Each sweep lists the windows once, so listings count sweeps. Had the three calls to start()
    // each left a timer, the next second would add three.
    const int listings = windows->windowListings;
    p.loop->advance(Duration{1.0});
    EXPECT_EQ(windows->windowListings, listings + 1);
}

TEST_F(CleanerFixture, ClickOnAGhostPanelGoesToTheMainWindowAndDumpsAtMostEveryFiveSeconds) {
    auto ghost = panel(PanelKind::previewPopup, 0.01);
    const MouseDownEvent click{ghost, {1100, 100}};

    EXPECT_TRUE(cleaner->redirectClick(click).redirectToMainWindow);
    // The redirect answer comes back at once, but the sweep and the dump wait in the loop until it
    // is drained.
    p.loop->runUntilIdle();
    EXPECT_TRUE(p.log->contains("[ERROR] ClickMonitor: redirecting click on panel 'PreviewPopupWindow' (alpha=0.01, frame=(1020.0, 80.0, 360.0, 72.0))"));
    EXPECT_FALSE(ghost->visible);  // swept by the cleanNow it queued
    EXPECT_EQ(countLines("DIAGNOSTIC START"), 1);

    // The sweep hid the panel, so it must be shown again for the next click to meet a ghost.
    ghost->visible = true;
    p.loop->advance(Duration{2});
    EXPECT_TRUE(cleaner->redirectClick(click).redirectToMainWindow);
    p.loop->runUntilIdle();
    EXPECT_EQ(countLines("ClickMonitor"), 2);
    // Two seconds after the first dump the click is still redirected and logged; only the dump is
    // held back.
    EXPECT_EQ(countLines("DIAGNOSTIC START"), 1);

    ghost->visible = true;
    p.loop->advance(Duration{4});  // 6 s after the first
    cleaner->redirectClick(click);
    p.loop->runUntilIdle();
    // This click comes 4 s after the second one yet dumps, so the five seconds run from the last
    // dump, not from the last click.
    EXPECT_EQ(countLines("DIAGNOSTIC START"), 2);
}

TEST_F(CleanerFixture, ClicksThatPassThrough) {
    auto opaque = panel(PanelKind::previewPopup, 1.0);
    // Inside a visible panel, outside panels, on the main window: untouched and not logged.
    EXPECT_FALSE(cleaner->redirectClick({opaque, {1100, 100}}).redirectToMainWindow);
    EXPECT_FALSE(cleaner->redirectClick({main, {300, 300}}).redirectToMainWindow);
    EXPECT_FALSE(cleaner->redirectClick({nullptr, {300, 300}}).redirectToMainWindow);
    p.loop->runUntilIdle();
    EXPECT_EQ(countLines("ClickMonitor"), 0);

    // A click a panel catches outside its own frame is redirected too.
    EXPECT_TRUE(cleaner->redirectClick({opaque, {10, 10}}).redirectToMainWindow);
    // With no main window the click stays where it was, but is still logged.
    main->orderOut();
    auto ghost = panel(PanelKind::other, 0.0);
    EXPECT_FALSE(cleaner->redirectClick({ghost, {1100, 100}}).redirectToMainWindow);
    // One line for the click outside the frame and one for the click with no main window. The loop
    // was not drained after either, so the line is written during the call itself.
    EXPECT_EQ(countLines("ClickMonitor"), 2);
}

TEST_F(CleanerFixture, DiagnosticLinesDescribeEveryWindow) {
    auto overlay = panel(PanelKind::recordingOverlay, 0.0, true, "RecordingOverlayWindow");
    overlay->becomesKey = false;
    overlay->ignoresMouse = true;
    // The fractions show that the dump cuts coordinates instead of rounding: 10.9 prints as 10 and
    // 300.7 as 300.
    overlay->frameRect = {10.9, 20.2, 300.7, 60};
    const auto lines = GhostWindowCleaner::windowDiagnosticLines(windows->windows(), main, windows->keyWindow());
    const std::vector<std::string> expected = {
        "=== SIDEBAR FREEZE DIAGNOSTIC START ===",
        "WindowSystem.windows.count = 2",
        "  [0] class=MainWindow title=\"Vantrel\" frame={250,125 1100x750} visible=true alpha=1.00 level=0 "
        "canBecomeKey=true isKey=true isMain=true isPanel=false parent=nil",
        "  [1] class=RecordingOverlayWindow title=\"\" frame={10,20 300x60} visible=true alpha=0.00 level=0 "
        "canBecomeKey=false isKey=false isMain=false isPanel=true parent=nil",
        "       kind=recordingOverlay ignoresMouseEvents=true becomesKeyOnlyIfNeeded=false hidesOnDeactivate=false",
        "Main window: class=MainWindow frame={250,125 1100x750}",
        "Key window: class=MainWindow",
        "=== SIDEBAR FREEZE DIAGNOSTIC END ===",
    };
    EXPECT_EQ(lines, expected);

    // With no windows, the count and both nil lines still appear between the start and end
    // markers.
    const auto empty = GhostWindowCleaner::windowDiagnosticLines({}, nullptr, nullptr);
    EXPECT_EQ(empty, (std::vector<std::string>{"=== SIDEBAR FREEZE DIAGNOSTIC START ===",
                                                "WindowSystem.windows.count = 0", "Main window: nil",
                                                "Key window: nil", "=== SIDEBAR FREEZE DIAGNOSTIC END ==="}));

    // Every trigger dumps, with no throttle; every line is an error.
    cleaner->triggerDiagnostic();
    cleaner->triggerDiagnostic();
    p.loop->runUntilIdle();
    EXPECT_EQ(countLines("DIAGNOSTIC END"), 2);
    // This reads the whole log, so it holds only while nothing else in the test logs at another
    // level, as a sweep's dismissal line would.
    for (const auto& l : p.log->lines()) EXPECT_EQ(l.type, LogType::Error) << l.line;
}
