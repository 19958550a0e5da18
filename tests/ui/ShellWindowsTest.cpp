#include "app/shell/VantrelAppDelegate.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/StandardWindow.h"
#include "support/QtTestApplication.h"
#include "ui/main/MainContentView.h"
#include "ui/main/ShellWindows.h"
#include "ui/onboarding/SimplifiedOnboardingView.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

using namespace vantrel;
using namespace vantrel::platform;

namespace {

struct ShellWindowsFixture : ::testing::Test {
    QApplication& app = vantrel::testing::qtTestApplication();
    memory::MemoryPlatform p;
    std::shared_ptr<QtWindowSystem> system = std::make_shared<QtWindowSystem>();
    VantrelAppDelegate delegate{{std::make_shared<ui::ShellWindows>(system), {}, {}, {}, {}}};

    ShellWindowsFixture() { Platform::update([&](Services& s) { s.windowSystem = system; }); }
    static StandardWindow* widgetOf(const WindowRef& w) {
        return dynamic_cast<StandardWindow*>(dynamic_cast<QtWindowHandle&>(*w).widget());
    }
};

}  // namespace

TEST_F(ShellWindowsFixture, MainWindowIsResizableDownTo900By600WithTheMainContent) {
    p.defaults->setBool("isOnboardingComplete", true);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.mainWindow);
    EXPECT_FALSE(delegate.onboardingWindow);
    StandardWindow* w = widgetOf(delegate.mainWindow);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Vantrel");
    EXPECT_TRUE(dynamic_cast<ui::MainContentView*>(w->contentWidget()));
    // 1100 by 750 where the screen has the room, never more than its work area, never below 900 by
    // 600 unless the screen is smaller.
    const QSize room = StandardWindow::roomIn(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(w->minimumSize(), QSize(900, 600).boundedTo(room));
    EXPECT_GT(w->maximumSize().width(), 1100);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->size(), QSize(1100, 750).boundedTo(room).expandedTo(w->minimumSize()));
    EXPECT_EQ(StandardWindow::fittedSize({1100, 750}, {900, 600}, room), w->size());
    // A screen smaller than 900 by 600 (a 1024x600 netbook less its frame) keeps the window whole.
    EXPECT_EQ(StandardWindow::fittedMinimum({900, 600}, {1024, 560}), QSize(900, 560));
    EXPECT_EQ(StandardWindow::fittedSize({1100, 750}, {900, 600}, {1024, 560}), QSize(1024, 560));
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), w->size());
    EXPECT_FALSE(shot.toImage().isNull());

    // A second showMainWindow fronts the same window.
    delegate.showMainWindow();
    EXPECT_EQ(widgetOf(delegate.mainWindow), w);
    int mainWindows = 0;
    for (const auto& window : system->windows()) mainWindows += window->className() == "MainWindow";
    EXPECT_EQ(mainWindows, 1);

    // Closing it for real (as the title bar's button does) lets the next call build a new one.
    QPointer<QWidget> old = w;
    w->close();
    EXPECT_FALSE(delegate.mainWindow);
    delegate.showMainWindow();
    EXPECT_NE(widgetOf(delegate.mainWindow), old.data());
}

// 920 by 640 where the screen has the room; the offscreen screen is 800 by 600, the size of a small
// laptop's, where the window takes the room its work area leaves (a frame allowed for).
TEST_F(ShellWindowsFixture, OnboardingWindowIsAFloating920By640WindowOrTheScreensRoomOnFreshInstall) {
    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(delegate.mainWindow);
    ASSERT_TRUE(delegate.onboardingWindow);
    StandardWindow* w = widgetOf(delegate.onboardingWindow);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Welcome to Vantrel");
    EXPECT_TRUE(dynamic_cast<ui::SimplifiedOnboardingView*>(w->contentWidget()));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = QSize(920, 640).boundedTo(StandardWindow::roomIn(area));
    EXPECT_EQ(w->minimumSize(), size);
    EXPECT_EQ(w->maximumSize(), size);
    EXPECT_EQ(w->grab().size(), size);
    // Centred with its frame: the title bar allowed for lies within the work area too.
    EXPECT_GE(w->frameGeometry().top(), area.top());
    EXPECT_LE(w->frameGeometry().top() + size.height() + StandardWindow::kFrameAllowance.top() +
                  StandardWindow::kFrameAllowance.bottom() - 1,
              area.bottom());
    EXPECT_EQ(delegate.onboardingWindow->level(), WindowLevel::floating);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(delegate.statusItem);
    EXPECT_TRUE(delegate.statusItem->isVisible());
}
