#include "app/shell/GhostWindowCleaner.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/qt/FloatingPanel.h"
#include "platform/qt/PopoverWindow.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/StandardWindow.h"
#include "platform/qt/TopBandDock.h"
#include "support/QtTestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

using namespace vantrel;
using namespace vantrel::platform;
using vantrel::testing::processEventsUntil;
using vantrel::testing::qtTestApplication;

namespace {

struct QtWindowsFixture : ::testing::Test {
    QApplication& app = qtTestApplication();
    memory::MemoryPlatform p;
    std::shared_ptr<QtWindowSystem> system = std::make_shared<QtWindowSystem>();
    QtWindowsFixture() { Platform::update([&](Services& s) { s.windowSystem = system; }); }

    WindowRef makeMain() {
        WindowDescriptor d{"Vantrel", {400, 300}, {true, true, true, false}, WindowLevel::normal, true};
        auto main = system->adopt(new StandardWindow(d, "MainWindow"));
        main->makeKeyAndOrderFront();
        return main;
    }
    FloatingPanel* makePanel(PanelKind kind, const char* name, WindowRef& handle) {
        auto* panel = new FloatingPanel(kind, name);
        panel->resize(200, 80);
        panel->move(600, 40);
        handle = system->adopt(panel);
        return panel;
    }
};

}  // namespace

TEST(PopoverPlacement, UnderTheAnchorFlippedAndClamped) {
    const Rect screen{0, 0, 1600, 1000};
    const Size size{340, 580};
    const Point under = PopoverWindow::placement({1500, 0, 32, 24}, size, screen);
    EXPECT_EQ(under.x, 1600 - 340);  // kept inside on the right
    EXPECT_EQ(under.y, 24 + PopoverWindow::kGap);
    const Point centred = PopoverWindow::placement({700, 0, 32, 24}, size, screen);
    EXPECT_EQ(centred.x, 716 - 170);
    const Point above = PopoverWindow::placement({700, 970, 32, 30}, size, screen);  // a bottom panel
    EXPECT_EQ(above.y, 970 - PopoverWindow::kGap - 580);
}

// The window manager activates a popover a moment after it appears; a click elsewhere within that
// moment brings no deactivation, so the press itself closes it. Presses into the popover or into a
// menu opened from it do not.
TEST_F(QtWindowsFixture, PopoverClosesOnAPressIntoAnotherWindowBeforeItIsActive) {
    auto main = makeMain();
    auto* mainWindow = static_cast<QtWindowHandle&>(*main).widget();
    PopoverWindow popover({200, 120});
    int closed = 0;
    popover.setClosedHandler([&] { ++closed; });
    QMenu menu(&popover);
    menu.addAction(QStringLiteral("Local model"));
    popover.showRelativeTo({100, 0, 32, 24}, {0, 0, 1600, 1000});
    menu.popup(QPoint(120, 40));
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle() && menu.windowHandle(); }));
    const auto press = [](QWindow* window) {
        const QPointF at(5, 5);
        QMouseEvent e(QEvent::MouseButtonPress, at, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(window, &e);
    };
    press(popover.windowHandle());
    press(menu.windowHandle());
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(closed, 0);

    press(mainWindow->windowHandle());
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed, 1);
    // Closed, it no longer watches: the next press elsewhere reports nothing.
    press(mainWindow->windowHandle());
    EXPECT_EQ(closed, 1);
}

TEST_F(QtWindowsFixture, StandardWindowFollowsItsDescriptor) {
    WindowDescriptor d{"Welcome to Vantrel", {920, 640}, {true, true, false, false}, WindowLevel::floating, true};
    auto handle = system->adopt(new StandardWindow(d));
    auto* w = static_cast<QtWindowHandle&>(*handle).widget();
    EXPECT_EQ(w->windowTitle(), "Welcome to Vantrel");
    // 920 by 640, or the room a smaller screen's work area leaves (offscreen: 800 by 600).
    const QSize size = QSize(920, 640).boundedTo(StandardWindow::roomIn(w->screen()->availableGeometry()));
    EXPECT_EQ(w->minimumSize(), size);
    EXPECT_EQ(w->maximumSize(), size);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(handle->level(), WindowLevel::floating);
    EXPECT_FALSE(handle->isPanel());

    // Closing runs the handler, which may drop the last reference; the widget goes later.
    QPointer<QWidget> watch = w;
    handle->makeKeyAndOrderFront();
    bool closed = false;
    handle->setWillCloseHandler([&] {
        closed = true;
        handle.reset();
    });
    watch->close();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(processEventsUntil([&] { return watch.isNull(); }));
}

TEST_F(QtWindowsFixture, SweepLeavesAFadingInPanelAndRemovesAGhost) {
    auto main = makeMain();
    WindowRef ghostHandle, fadingHandle;
    auto* ghost = makePanel(PanelKind::previewPopup, "PreviewPopupWindow", ghostHandle);
    auto* fading = makePanel(PanelKind::rewritePalette, "RewritePaletteWindow", fadingHandle);
    ghost->setAlphaValue(0.02);
    ghost->orderFront();
    fading->setAlphaValue(0.0);
    fading->fadeIn(10.0);  // slow: still near 0 when the sweep runs
    EXPECT_TRUE(fading->isFadingIn());
    EXPECT_FALSE(fading->isActiveWindow());

    auto cleaner = std::make_shared<GhostWindowCleaner>();
    cleaner->sweepOrphanPanels();
    EXPECT_FALSE(ghost->isVisible());
    EXPECT_EQ(ghost->alphaValue(), 0.0);
    EXPECT_TRUE(fading->isVisible());
    EXPECT_LT(fading->alphaValue(), 0.05);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(p.log->contains("dismissed orphan window 'PreviewPopupWindow'"));

    // A fade that stops short leaves an orphan that the next sweep takes.
    fading->setAlphaValue(fading->alphaValue());
    EXPECT_FALSE(fading->isFadingIn());
    cleaner->sweepOrphanPanels();
    EXPECT_FALSE(fading->isVisible());

    // The window list: adopted windows first, in the order they were made.
    const auto listed = system->windows();
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0]->className(), "MainWindow");
    EXPECT_EQ(listed[1]->className(), "PreviewPopupWindow");
    EXPECT_EQ(listed[2]->className(), "RewritePaletteWindow");
    EXPECT_EQ(system->mainWindow(), main);
}

TEST_F(QtWindowsFixture, FadeInEndsAtTheTargetAndFadeOutOrdersOut) {
    WindowRef handle;
    auto* panel = makePanel(PanelKind::recordingOverlay, "RecordingOverlayWindow", handle);
    panel->setAlphaValue(0);
    panel->fadeIn(0.03);
    ASSERT_TRUE(processEventsUntil([&] { return !panel->isFadingIn(); }));
    EXPECT_DOUBLE_EQ(panel->alphaValue(), 1.0);
    EXPECT_TRUE(panel->isVisible());
    panel->fadeOut(0.03);
    ASSERT_TRUE(processEventsUntil([&] { return !panel->isVisible(); }));
    EXPECT_DOUBLE_EQ(handle->alphaValue(), 0.0);
}

TEST_F(QtWindowsFixture, PressOnAGhostPanelIsDeliveredToTheMainWindow) {
    struct ClickTarget : QWidget {
        int presses = 0, releases = 0;
        QPoint at;
        void mousePressEvent(QMouseEvent* e) override { ++presses; at = e->globalPosition().toPoint(); }
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    };
    auto main = makeMain();
    auto* mainWidget = static_cast<StandardWindow*>(static_cast<QtWindowHandle&>(*main).widget());
    auto* target = new ClickTarget;
    mainWidget->setContentWidget(target);
    mainWidget->move(0, 0);
    WindowRef ghostHandle;
    auto* ghost = makePanel(PanelKind::previewPopup, "PreviewPopupWindow", ghostHandle);
    ghost->move(50, 50);
    ghost->setAlphaValue(0.01);
    ghost->orderFront();
    ASSERT_TRUE(processEventsUntil([&] { return ghost->windowHandle() && ghost->windowHandle()->isExposed(); }));

    auto cleaner = std::make_shared<GhostWindowCleaner>();
    system->addLocalMouseDownMonitor([cleaner](const MouseDownEvent& e) { return cleaner->redirectClick(e); });
    const QPointF local(20, 20);
    const QPointF global = ghost->windowHandle()->mapToGlobal(local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ghost->windowHandle(), &press);
    QCoreApplication::sendEvent(ghost->windowHandle(), &release);
    EXPECT_EQ(target->presses, 1);
    EXPECT_EQ(target->releases, 1);
    EXPECT_EQ(target->at, global.toPoint());
    EXPECT_TRUE(p.log->contains("ClickMonitor: redirecting click on panel 'PreviewPopupWindow' (alpha=0.01"));
}

TEST_F(QtWindowsFixture, StatusItemFallsBackToAButtonWithoutATray) {
    QtStatusItem item(/*allowTray=*/false);
    EXPECT_FALSE(item.usesTray());
    ASSERT_TRUE(item.buttonWindow());
    EXPECT_TRUE(item.isVisible());
    const auto frame = item.buttonFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 32);
    int clicks = 0;
    item.setClickHandler([&] { ++clicks; });
    item.setToolTip("Vantrel");
    static_cast<QAbstractButton*>(item.buttonWindow())->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(QtStatusItem::defaultIcon().isNull());
    EXPECT_FALSE(QtStatusItem::defaultIcon().pixmap(32, 32).isNull());
}

// The band the stand-in button reserves counts from the top of the whole X screen, across the
// button's width; a monitor below another would lend it the upper monitor's height, so none is
// reserved there.
TEST(TopBandDock, ReservesTheScreensTopEdgeDownToTheBand) {
    using Strut = std::array<std::uint32_t, 12>;
    const QRect laptop(0, 0, 1024, 600);
    EXPECT_EQ(topBandStrut(QRect(988, 4, 32, 36), laptop, laptop), (Strut{0, 0, 40, 0, 0, 0, 0, 0, 988, 1019, 0, 0}));
    // The primary monitor right of another, both at the top: only its own columns.
    const QRect pair(0, 0, 3840, 1080);
    EXPECT_EQ(topBandStrut(QRect(3804, 4, 32, 36), QRect(1920, 0, 1920, 1080), pair),
              (Strut{0, 0, 40, 0, 0, 0, 0, 0, 3804, 3835, 0, 0}));
    // A panel of 24 pixels above: the band starts under it, the strut at the screen's edge.
    EXPECT_EQ(topBandStrut(QRect(988, 28, 32, 36), laptop, laptop), (Strut{0, 0, 64, 0, 0, 0, 0, 0, 988, 1019, 0, 0}));
    EXPECT_FALSE(topBandStrut(QRect(988, 604, 32, 36), QRect(0, 600, 1024, 768), QRect(0, 0, 1024, 1368)));
    EXPECT_FALSE(topBandStrut(QRect(), laptop, laptop));
}

// A bare window manager with a tray started later (trayer): the item moves into it, and back to
// its button when the tray goes.
TEST_F(QtWindowsFixture, StatusItemFollowsATrayThatComesAndGoes) {
    bool tray = false;
    QtStatusItem item(/*allowTray=*/true, [&] { return tray; });
    EXPECT_FALSE(item.usesTray());
    EXPECT_TRUE(item.buttonWindow()->isVisible());
    tray = true;
    item.followTray();
    EXPECT_TRUE(item.usesTray());
    EXPECT_FALSE(item.buttonWindow()->isVisible());
    tray = false;
    item.followTray();
    EXPECT_FALSE(item.usesTray());
    EXPECT_TRUE(item.buttonWindow()->isVisible());
    EXPECT_TRUE(item.isVisible());
}
