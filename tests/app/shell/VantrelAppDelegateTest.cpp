/*
 * Drives the app delegate through launch, showing and closing its windows against in-memory fakes.
 * One MemoryWindowSystem is given both to the platform's services and to the fake window factory,
 * so effects that reach it by either route are read back from the same object. The tests call a
 * delegate entry point, run the loop where work is deferred or timed, and then check the recorded
 * window state and counters.
 */
#include "app/shell/VantrelAppDelegate.h"

#include "ShellTestFakes.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/MemoryWindowSystem.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

// Members are built in the order written: `views` needs `system`, and the delegate's initializer
// reads `views`. Destruction runs backwards, so the delegate goes before the fakes and the
// platform it uses.
struct DelegateFixture : ::testing::Test {
    MemoryPlatform p;
    std::shared_ptr<MemoryWindowSystem> system = std::make_shared<MemoryWindowSystem>();
    std::shared_ptr<FakeShellWindows> views = std::make_shared<FakeShellWindows>(system);
    VantrelAppDelegate delegate{[this] {
        VantrelAppDelegate::Dependencies d;
        d.windows = views;
        return d;
    }()};

    // This body runs after every member is built, so the delegate already exists when the window
    // system is registered; it is in place before a test body calls the delegate.
    DelegateFixture() { Platform::update([&](Services& s) { s.windowSystem = system; }); }
    // The cast is unchecked: `w` must be non-null and really a FakeWindow, which is why tests
    // assert a window exists before they look into it.
    FakeWindow& fake(const WindowRef& w) { return static_cast<FakeWindow&>(*w); }
};

}  // namespace

TEST_F(DelegateFixture, FreshInstallationStartsWithTheFloatingOnboardingWindow) {
    delegate.applicationDidFinishLaunching();
    p.loop->runUntilIdle();
    EXPECT_FALSE(delegate.mainWindow);
    ASSERT_TRUE(delegate.onboardingWindow);
    const auto& d = fake(delegate.onboardingWindow).descriptor;
    EXPECT_EQ(d.title, "Welcome to Vantrel");
    EXPECT_EQ(d.contentSize.width, 920);
    EXPECT_EQ(d.contentSize.height, 640);
    // 3 is 1 + 2, so just the two lowest style bits are set; the main window's 15 also has 4 and
    // 8.
    EXPECT_EQ(d.style.mask(), 3u);
    EXPECT_EQ(d.level, WindowLevel::floating);
    EXPECT_TRUE(d.titleHidden);
    EXPECT_TRUE(fake(delegate.onboardingWindow).visible);
    EXPECT_EQ(fake(delegate.onboardingWindow).centerCount, 1);
    EXPECT_TRUE(system->lastActivationIgnoredOthers);

    // The status item is there, and the last window closing never quits.
    ASSERT_EQ(system->statusItems.size(), 1u);
    EXPECT_EQ(system->quitOnLastWindowClosed, false);
    ASSERT_FALSE(p.log->lines().empty());
    EXPECT_NE(p.log->lines().back().line.find("[general][Vantrel] Vantrel started"), std::string::npos);
    EXPECT_EQ(p.log->lines().back().type, LogType::Default);
}

TEST_F(DelegateFixture, CompletedOnboardingStartsWithTheMainWindowAndTheCleanerRunning) {
    // Has to be set before the launch, which picks its first window by this flag.
    p.defaults->setBool("isOnboardingComplete", true);
    auto ghost = std::make_shared<FakeWindow>("PreviewPopupWindow", PanelKind::previewPopup);
    ghost->visible = true;
    ghost->alpha = 0;
    system->addWindow(ghost);

    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(delegate.onboardingWindow);
    ASSERT_TRUE(delegate.mainWindow);
    const auto& d = fake(delegate.mainWindow).descriptor;
    EXPECT_EQ(d.title, "Vantrel");
    EXPECT_EQ(d.contentSize.width, 1100);
    EXPECT_EQ(d.contentSize.height, 750);
    EXPECT_EQ(d.style.mask(), 15u);
    EXPECT_TRUE(d.style.resizable);
    EXPECT_EQ(d.minimumSize.width, 900);
    EXPECT_EQ(d.minimumSize.height, 600);
    EXPECT_EQ(d.level, WindowLevel::normal);

    // The launch sweeps at once, then every second; clicks a ghost catches go to the main window.
    p.loop->runUntilIdle();
    EXPECT_FALSE(ghost->visible);
    // Shown again by hand, so that only the timed sweep can hide it this time.
    ghost->visible = true;
    p.loop->advance(Duration{1.0});
    EXPECT_FALSE(ghost->visible);
    // The loop does not run between this and the click, so the click meets a ghost no sweep has
    // hidden yet.
    ghost->visible = true;
    EXPECT_TRUE(system->mouseDown({ghost, {5, 5}}).redirectToMainWindow);

    // The status item opens the main window (until the popover exists).
    delegate.mainWindow->orderOut();
    system->statusItems[0]->click();
    EXPECT_TRUE(fake(delegate.mainWindow).visible);
}

TEST_F(DelegateFixture, ShowMainWindowTwiceMakesOneWindowAndClosingForgetsIt) {
    delegate.showMainWindow();
    // A copy of the reference, still usable to close the window and compare identities once the
    // delegate has dropped its own.
    const WindowRef first = delegate.mainWindow;
    delegate.showMainWindow();
    EXPECT_EQ(views->mainMade, 1);
    EXPECT_EQ(delegate.mainWindow, first);
    EXPECT_EQ(fake(first).orderFrontCount, 2);
    EXPECT_EQ(system->activations, 2);

    first->close();
    EXPECT_FALSE(delegate.mainWindow);
    delegate.showMainWindow();
    EXPECT_EQ(views->mainMade, 2);
    EXPECT_NE(delegate.mainWindow, first);
}

TEST_F(DelegateFixture, ClosingOnboardingShowsTheMainWindowOnlyWhenOnboardingIsComplete) {
    delegate.showOnboardingWindow();
    delegate.onboardingWindow->close();
    EXPECT_FALSE(delegate.onboardingWindow);
    EXPECT_FALSE(delegate.mainWindow);  // keeps running with no window

    delegate.showOnboardingWindow();
    // Set while the window is already open: the flag counts as it stands at closing, not at
    // showing.
    p.defaults->setBool("isOnboardingComplete", true);
    delegate.onboardingWindow->close();
    EXPECT_FALSE(delegate.onboardingWindow);
    ASSERT_TRUE(delegate.mainWindow);
    EXPECT_TRUE(fake(delegate.mainWindow).visible);

    // Other windows closing are none of the delegate's business.
    auto other = std::make_shared<FakeWindow>("AlertWindow");
    delegate.windowWillClose(other);
    EXPECT_TRUE(delegate.mainWindow);
}
