// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

// Qt before X11: Xlib's macros (Status, Bool, None) break Qt's headers.
#include "ui/rewrite/RewritePaletteCards.h"
#include "ui/rewrite/RewritePaletteContent.h"
#include "ui/rewrite/RewritePaletteFeature.h"
#include "ui/rewrite/RewritePaletteWindow.h"
#include "ui/rewrite/RewriteToast.h"

#include "support/QtTestApplication.h"

#include <QApplication>

#include "DesktopApp.h"
#include "app/shell/RewritePaletteRequest.h"
#include "dictation/ClipboardService.h"
#include "platform/HotKeys.h"
#include "platform/Workspace.h"
#include "platform/linux/desktop/DesktopServices.h"
#include "rewrite/PaletteRewriter.h"

#include "DesktopTestSupport.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

using namespace vantrel;
using namespace vantrel::platform;
using namespace std::chrono_literals;

namespace {

// The widget tests' Qt application, but on the test display (not offscreen): the palette is a
// real window that takes a real click.
QApplication& desktopQtApplication() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt picks its platform plugin from this variable when the application object is constructed,
    // so it is set first; the 1 overwrites a value already in the environment.
    return vantrel::testing::qtTestApplication();
}

// The opening filler "um so" has to be gone after the rewrite, while "ship the release" has to
// survive it.
constexpr const char* kDictated = "um so basically we need to ship the release on friday";

class RewritePaletteDesktopTest : public ::testing::Test {
protected:
    // A skip or a failed assertion returns from here at once and the test body does not run, so
    // the body may rely on a started application and installed services.
    void SetUp() override {
        if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
        ASSERT_TRUE(desktop::installDesktopServices(platform.loop).empty());
        desktopQtApplication();
        app = std::make_unique<DesktopApp>();
        ASSERT_TRUE(app->waitFor("ready"));
    }

    // Pumps both loops (the services' main queue and Qt's) until `done`.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        // Qt's events are handled inside the polled condition, before `done` is asked, so state
        // that Qt changes in this turn is already visible to it.
        return pumpUntil(platform, [&] {
            QApplication::processEvents();
            return done();
        }, timeout);
    }

    // Declared before `app`, so the other application is shut down first and the platform goes
    // last.
    memory::MemoryPlatform platform;
    std::unique_ptr<DesktopApp> app;
};

// Runs the whole path with real input: paste into another application, select, press the shortcut,
// click a card, then read back what that application holds.
TEST_F(RewritePaletteDesktopTest, ShortcutPaletteMakeItShorterReplacesTheSelection) {
    auto clipboard = ClipboardService::make();
    auto workspace = Platform::current().workspace;
    auto service = RewriteService::make({nullptr, nullptr, nullptr, [] { return AppSettings{}; }, nullptr, nullptr});
    auto rewriter = PaletteRewriter::make({service, makeRewriteClipboard(clipboard), workspace, nullptr});
    ui::RewritePaletteFeature feature({rewriter, workspace, Platform::current().hotKeys, nullptr});

    // Text in the other application's field, selected.
    app->send("focus text");
    // The paste goes to whatever has the focus, so the field must report it first.
    ASSERT_TRUE(app->waitFor("focused text"));
    bool pasted = false;
    clipboard->paste(kDictated, ClipboardHandling::dontModify, [&](PasteResult r) { pasted = r.success; });
    ASSERT_TRUE(pump([&] { return pasted; }));
    // A successful paste result alone does not show that the text arrived; the application's own
    // report does.
    ASSERT_TRUE(app->waitFor(std::string("text ") + kDictated));
    TestKeyboard keyboard;
    // Selecting the whole field lets the final text be compared with the rewrite as a whole.
    keyboard.press(XK_Control_L);
    keyboard.tap(XK_a);
    keyboard.release(XK_Control_L);

    // The rewrite shortcut (option+shift+space): read the selection, open the palette.
    auto shortcut = Platform::current().hotKeys->registerHotKey({49, ModifierFlag::option | ModifierFlag::shift}, true);
    ASSERT_TRUE(shortcut->isActive());
    // The handler runs later, inside pump(). `front` is copied into the inner callback because it
    // is a local of the handler, which may have returned by then.
    shortcut->setKeyDownHandler([&] {
        const auto front = workspace->frontmostApplication();
        clipboard->readSelectedText([&, front](SelectedText selection) {
            if (auto request = RewritePaletteRequest::decide(front, selection.text, service->lastPolishedText(),
                                                             AppSettings{}, kVantrelBundleIdentifier))
                feature.open(*request);
        });
    });
    keyboard.press(XK_Alt_L);
    keyboard.press(XK_Shift_L);
    keyboard.tap(XK_space);
    keyboard.release(XK_Shift_L);
    keyboard.release(XK_Alt_L);
    // The window pointer is tested first because it may still be null before the palette opens.
    ASSERT_TRUE(pump([&] { return feature.window() && feature.window()->isVisible(); }));
    ASSERT_TRUE(pump([&] { return feature.window()->alphaValue() > 0.99; }));

    // Choose "Make It Shorter" with the pointer.
    ui::PaletteCard* shorter = nullptr;
    // The accessible name goes on after the title, so only its start is compared.
    for (auto* card : feature.window()->content()->cards())
        if (card->accessibleName().startsWith("Make It Shorter")) shorter = card;
    ASSERT_TRUE(shorter);
    // XTest takes screen coordinates, so the card's centre is mapped out of the card's own.
    const QPoint at = shorter->mapToGlobal(shorter->rect().center());
    XTestFakeMotionEvent(keyboard.display(), -1, at.x(), at.y(), 0);
    XTestFakeButtonEvent(keyboard.display(), 1, True, 0);
    XTestFakeButtonEvent(keyboard.display(), 1, False, 0);
    // Xlib buffers requests; without the flush the click could stay in this connection while
    // pump() waits.
    XFlush(keyboard.display());

    ASSERT_TRUE(pump([&] { return feature.toast() && !feature.toast()->message().isEmpty(); }, 15s));
    EXPECT_EQ(feature.toast()->message(), "Rewrote: Make It Shorter");
    EXPECT_FALSE(feature.window()->isVisible());
    std::string last;
    // Keeps the latest reported text: substr(5) cuts the prefix "text ", so "text abc" gives
    // "abc". Reports that still hold the dictated text do not end the wait, and the short 20 ms
    // timeout keeps both loops turning.
    ASSERT_TRUE(pump([&] {
        if (auto line = app->waitFor("text ", 20ms)) last = line->substr(5);
        return !last.empty() && last != kDictated;
    })) << "last line: " << last << " rewrite: " << service->lastPolishedText() << [&] {
        std::string all;
        for (const auto& l : platform.log->lines()) all += l.line + "\n";
        return all;
    }();
    EXPECT_EQ(last, service->lastPolishedText()) << "the selection was replaced by the rewrite";
    EXPECT_EQ(last.find("um so"), std::string::npos) << last;
    EXPECT_NE(last.find("ship the release"), std::string::npos) << last;
}

}  // namespace
