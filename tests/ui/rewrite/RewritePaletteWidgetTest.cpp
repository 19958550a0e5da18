/*
 * Checks the rewrite palette and its toast as real Qt widgets, on simulated monitors, windows and
 * compositor states. A typical test builds a window over the fixture's workspace, injects the
 * composition probe and the monitor list, and only then calls show(), since placement and drawing
 * depend on them. Input goes in as card clicks, key events or controller calls, and results are
 * read from the chosen callbacks, the content model and the widgets' geometry. Where visibility or
 * layout settles later, the event loop is run before measuring. Many tests also save screenshots,
 * and those that change the application's palette put it back.
 */
#include "ui/design/Theme.h"
#include "ui/design/ThemeStyle.h"
#include "ui/rewrite/RewritePaletteCards.h"
#include "ui/rewrite/RewritePaletteContent.h"
#include "ui/rewrite/RewritePaletteFeature.h"
#include "ui/rewrite/RewritePaletteWindow.h"
#include "ui/rewrite/RewriteToast.h"
#include "ui/rewrite/model/PaletteContentModel.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableWorkspace.h"
#include "support/Screenshots.h"
#include "support/QtTestApplication.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::ui;

namespace {

// Two contrasting modes: one with a long instruction and a value in the optional fourth field, one
// with a short instruction and none. They follow the nine built-in actions, so their cards have
// indices 9 and 10.
std::vector<RewriteMode> twoModes() {
    return {{"m1", "Legal Brief", "Rewrite this as a concise legal brief with numbered points and no filler at all.",
             "legal mode", true, "briefcase"},
            {"m2", "Slack Update", "Write a quick Slack update.", std::nullopt, true, "bubble.left.and.bubble.right.fill"}};
}

class RewritePaletteWidgetTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, and the tests create
    // widgets in their bodies.
    void SetUp() override { vantrel::testing::qtTestApplication(); }
    platform::memory::MemoryPlatform platform;
    // Built on the platform's loop, so it has to be declared after `platform`: members are
    // initialised in this order and destroyed in reverse.
    std::shared_ptr<platform::memory::SettableWorkspace> workspace =
        std::make_shared<platform::memory::SettableWorkspace>(platform.loop);
};

// `frame` is the whole monitor, `available` the part left free by panels; the palette has to fit
// the second.
std::vector<platform::MonitorArea> oneMonitor(QRect frame, QRect available) { return {{frame, available}}; }

TEST_F(RewritePaletteWidgetTest, RendersAtItsSizeWithAccessibleCards) {
    RewritePaletteWindow window(workspace);
    // A fixed monitor list keeps the layout independent of the screen the tests run on.
    window.setMonitors([] { return oneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1080}); });
    std::vector<std::string> chosen;
    // An empty action list stands for the full built-in set, as the card count below shows. The
    // callback records the raw value, so the choice can be compared as text.
    window.show(
        {}, twoModes(), [&](RewriteAction a) { chosen.emplace_back(rawValue(a)); }, nullptr);
    ASSERT_TRUE(window.content());
    // The design's 540 x 788, taller by what the titles that wrap at their one size take.
    EXPECT_EQ(window.content()->panelRect().width(), 540);
    EXPECT_GE(window.content()->panelRect().height(), 788);
    const auto& cards = window.content()->cards();
    // Nine built-in actions plus the two modes.
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards[0]->accessibleName(), "Fix Writing: Fix grammar, spelling, and punctuation");
    EXPECT_EQ(cards[0]->accessibleDescription(), "Applies the fix writing rewrite action to the selected text");
    EXPECT_EQ(cards[9]->accessibleName(), "Legal Brief: rewrite mode");
    EXPECT_EQ(window.content()->closeButton()->accessibleName(), "Close rewrite palette");
    // Enabled cards need a height of at least 60; for a disabled one the bound drops to 0, which
    // leaves its height open.
    for (auto* card : cards) EXPECT_GE(card->height(), card->isEnabled() ? 60 : 0);
    EXPECT_GE(cards[0]->height(), 150);
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette.png")));

    cards[1]->click();
    EXPECT_EQ(chosen, (std::vector<std::string>{"make_shorter"}));
    EXPECT_FALSE(window.isVisible()) << "hidden at once";
    // The cards still exist after the window hides. A second click while the first choice is being
    // processed must not start another rewrite, so the count stays at 1.
    cards[2]->click();
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(cards[2]->property("accessibleValue").toString(), "Processing");
    // The window is hidden by now, so the content widget is grabbed itself; grab() renders a
    // widget without it being on screen.
    EXPECT_TRUE(window.content()->grab().save(vantrel::testing::screenshotPath("rewrite-palette-processing.png")));
}

TEST_F(RewritePaletteWidgetTest, FewActionsExtraLargeTextAndEscape) {
    RewritePaletteWindow window(workspace);
    // Six named actions and no modes make a short palette. Nothing is chosen in this test, so both
    // callbacks may be null.
    window.show(
        {"make_longer", "sound_professional", "sound_friendly", "sound_confident", "bullet_points", "key_takeaways"},
        {}, nullptr, nullptr, FontSizeScale::extraLarge);
    EXPECT_EQ(window.content()->panelRect().width(), 540);
    EXPECT_GT(window.content()->panelRect().height(), 340) << "grown for the large text, not clipped";
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-extra-large.png")));
    // A key without a meaning for the palette must leave it open; this is checked first, so that
    // the hiding below can be put down to Escape.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&window, &other);
    EXPECT_TRUE(window.controller().isShown());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    // Hiding may take some turns of the event loop, so the window is polled, and the controller's
    // state is read once it has gone.
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.controller().isShown());
}

// Keys sent to the panel itself (the global keys reach the same controller): arrows and Tab move a
// visible focus, Return runs it. Five modes wrap two to a row and scroll past two rows.
TEST_F(RewritePaletteWidgetTest, KeyboardFocusIsDrawnAndReturnRunsIt) {
    // Two modes plus three make five, with card indices 9 to 13. At two to a row they need three
    // rows, one more than fits without scrolling.
    auto modes = twoModes();
    for (const char* name : {"Meeting Notes", "Tweet", "Apology"})
        modes.push_back({std::string("id-") + name, name, "Rewrite it.", std::nullopt, true, "sparkles"});
    RewritePaletteWindow window(workspace);
    std::vector<std::string> chosen;
    // Both callbacks write to one list, and the "mode:" prefix tells a chosen mode from an action.
    // One comparison at the end then also shows that moving the focus chose nothing.
    window.show(
        {}, modes, [&](RewriteAction a) { chosen.emplace_back(rawValue(a)); },
        [&](const RewriteMode& m) { chosen.push_back("mode:" + m.name); });
    const auto& cards = window.content()->cards();
    ASSERT_EQ(cards.size(), 14u);
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
    // Every mode card lies inside the panel: none is cut off at its right edge.
    for (std::size_t i = 9; i < cards.size(); ++i) {
        // A card's position is relative to its parent, so its origin is mapped to the window
        // before it is compared with the panel's edge.
        const QRect inPanel(cards[i]->mapTo(&window, QPoint(0, 0)), cards[i]->size());
        EXPECT_LE(inPanel.right(), window.content()->panelRect().right()) << i;
    }
    // Sends the event straight to the window, so the result does not depend on which window has
    // the system's keyboard focus.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&window, &event);
    };
    // Nothing has been focused yet: the two presses together must end on index 1, the second card.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(window.content()->model().focusedCard(), 1u);
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-keyboard-focus.png")));
    // From index 1 the first step back reaches 0 and the second wraps to 13, the last of the 14
    // cards.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window.content()->model().focusedCard(), 13u) << "Shift+Tab wraps to the last mode";
    // Lets pending layout and scrolling finish before the visible part is measured.
    QApplication::processEvents();
    // visibleRegion() leaves out what the scroll area clips, so a card scrolled out of sight would
    // have an empty region. More than half of the card's height has to show.
    EXPECT_TRUE(cards[13]->visibleRegion().boundingRect().height() > cards[13]->height() / 2)
        << "the focused mode is scrolled into view";
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-modes-scrolled.png")));
    // Index 13 is the fifth mode, 9 + 4, which is "Apology". The focused card is a mode, so the
    // mode callback runs and not the one for actions.
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<std::string>{"mode:Apology"});
}

// Numbered modes with distinct ids and names: a count of 2 gives "id0" with "Mode 0" and "id1"
// with "Mode 1"; zero gives an empty list.
std::vector<RewriteMode> manyModes(int count) {
    std::vector<RewriteMode> modes;
    for (int i = 0; i < count; ++i)
        modes.push_back(
            {"id" + std::to_string(i), "Mode " + std::to_string(i), "Rewrite it.", std::nullopt, true, "sparkles"});
    return modes;
}

// With the most it can hold (every action, a dozen modes, the largest text) the palette lies
// wholly inside the free area of the monitor the user works on, and scrolls its cards in one area.
TEST_F(RewritePaletteWidgetTest, FitsTheFreeAreaOfTheActiveWindowsMonitor) {
    // `active` is the frame of the window the user works in and decides which monitor is used;
    // `expectedArea` is that monitor's available part, not its full frame.
    struct Case {
        const char* name;
        std::vector<platform::MonitorArea> monitors;
        platform::WindowFrame active;
        QRect expectedArea;
    };
    // In the last case the editor spans x from 1500 to 2200, inside the second monitor's 1366 to
    // 2732. The palette must therefore land there, within the 740 free pixels of its 768.
    const std::vector<Case> cases = {
        {"1366x768 with a top panel",
         oneMonitor({0, 0, 1366, 768}, {0, 30, 1366, 738}),
         {100, 100, 500, 300},
         {0, 30, 1366, 738}},
        {"1280x720", oneMonitor({0, 0, 1280, 720}, {0, 0, 1280, 720}), {100, 100, 500, 300}, {0, 0, 1280, 720}},
        {"two monitors, the editor on the second",
         {{{0, 0, 1366, 768}, {0, 0, 1366, 768}}, {{1366, 0, 1366, 768}, {1366, 0, 1366, 740}}},
         {1500, 200, 700, 400},
         {1366, 0, 1366, 740}},
    };
    // Gives the first pass through the loop a window 9 to remove, as the later passes have.
    workspace->addWindow(9, {});
    for (const auto& c : cases) {
        for (const bool composited : {true, false}) {
            // Window 9 is replaced to take on this case's frame, and made active before the
            // palette is shown, because the placement is worked out from it.
            workspace->removeWindow(9);
            workspace->addWindow(9, c.active);
            workspace->setActiveWindow(9);
            // A new window for every combination, so no size or position carries over from the one
            // before.
            RewritePaletteWindow window(workspace);
            window.setCompositionProbe([composited] { return composited; });
            window.setMonitors([&] { return c.monitors; });
            window.show({}, manyModes(12), nullptr, nullptr, FontSizeScale::extraLarge);
            ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
            // The area is shrunk by the margin on four sides and must hold the whole window frame,
            // so touching the free area's edge already fails.
            EXPECT_TRUE(c.expectedArea
                            .marginsRemoved({palette_layout::kScreenMargin, palette_layout::kScreenMargin,
                                             palette_layout::kScreenMargin, palette_layout::kScreenMargin})
                            .contains(window.frameGeometry()))
                << c.name << " " << composited << ": inside the free area, clear of its edges";
            const auto scrollers = window.findChildren<QScrollArea*>();
            ASSERT_EQ(scrollers.size(), 1) << "one scroll area, none nested";
            // A scroll bar's maximum is above zero only when the content is taller than the
            // visible part.
            EXPECT_GT(scrollers.front()->verticalScrollBar()->maximum(), 0) << c.name << ": the cards scroll";
            // The scroll area holds its own scroll bar, so if its whole rectangle lies in the
            // window, the bar does too.
            EXPECT_TRUE(window.rect().contains(
                QRect(scrollers.front()->mapTo(&window, QPoint(0, 0)), scrollers.front()->size())))
                << c.name << ": the scroll bar is not cut off";
        }
    }
}

// A laptop screen (1366x768) and seven modes of the user's: the palette keeps a margin from the
// screen's edges, its action titles share one size (no card's is shrunk to fit), every mode's name
// shows whole, the cards scroll under the theme's slim scroll bar, and the keyboard reaches the
// last mode and scrolls it into view; light and dark, with and without a compositor.
TEST_F(RewritePaletteWidgetTest, OnALaptopScreenSevenModesAreReadableAndTitlesShareOneSize) {
    // The application takes ownership of the style, so it is not deleted here. It is set before
    // the windows are created because their scroll bars are measured against it.
    QApplication::setStyle(new ThemeStyle);
    // Names of different lengths, up to "Customer Support Reply", to test that long ones wrap
    // rather than being cut. With the nine actions they make 16 cards, the last at index 15.
    const std::vector<std::pair<std::string, std::string>> named = {
        {"Professional Email", "envelope.fill"},
        {"Slack Update", "bubble.left.and.bubble.right.fill"},
        {"Plain English", "textformat.abc"},
        {"Meeting Recap", "list.clipboard.fill"},
        {"Executive Summary", "chart.line.uptrend.xyaxis"},
        {"Bug Ticket", "ladybug.fill"},
        {"Customer Support Reply", "lifepreserver.fill"}};
    std::vector<RewriteMode> modes;
    for (const auto& [name, icon] : named)
        modes.push_back({"id-" + name, name,
                         "Rewrite the text as a clear, well structured " + name + " for its reader.", std::nullopt,
                         true, icon});
    const QRect screen(0, 0, 1366, 768);
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loops; otherwise later tests would inherit the dark colours.
    const QPalette before = QApplication::palette();
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        QApplication::setPalette(Theme::qtPalette(appearance));
        for (const bool composited : {true, false}) {
            const std::string label = std::string(appearance == Theme::Appearance::dark ? "dark" : "light") +
                                      (composited ? "" : ", no compositor");
            // Adds the combination, such as "dark, no compositor", to a failure inside this pass;
            // the checks are the same in all four.
            SCOPED_TRACE(label);
            RewritePaletteWindow window(workspace);
            window.setCompositionProbe([composited] { return composited; });
            window.setMonitors([&] { return oneMonitor(screen, screen); });
            window.show({}, modes, nullptr, nullptr);
            ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
            QApplication::processEvents();
            constexpr int margin = palette_layout::kScreenMargin;
            // The monitor has no panels here, so the free area is the full screen and only the
            // margin is taken off.
            EXPECT_TRUE(screen.marginsRemoved({margin, margin, margin, margin}).contains(window.frameGeometry()))
                << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
                << window.frameGeometry().width() << "x" << window.frameGeometry().height();

            const auto& cards = window.content()->cards();
            ASSERT_EQ(cards.size(), 16u);
            for (auto* card : cards) EXPECT_TRUE(card->showsWholeName()) << card->accessibleName().toStdString();
            // Indices 0 to 8 are the built-in actions, compared with the first of them. The mode
            // cards from 9 on are left out, since the shared size is required of action titles
            // only.
            for (std::size_t i = 1; i < 9; ++i)
                EXPECT_EQ(cards[i]->nameFont().pointSizeF(), cards[0]->nameFont().pointSizeF())
                    << cards[i]->accessibleName().toStdString();

            QScrollBar* bar = window.content()->scroller()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0) << "the cards scroll";
            EXPECT_EQ(bar->width(), ThemeStyle::kExtent) << "the theme's slim bar, not the toolkit's";
            // The scroll bar's own method for filling this option is protected, so it is filled by
            // hand. Range, page step and position are included because a style works out the bar's
            // parts from them.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.pageStep = bar->pageStep();
            option.sliderPosition = bar->sliderPosition();
            // A style without arrow buttons gives their part an empty rectangle.
            EXPECT_TRUE(
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty())
                << "no arrow buttons";

            // The name carries both loop values, for example
            // "rewrite-palette-laptop-seven-modes-dark-no-compositor.png", so the four passes do
            // not overwrite one another's image.
            const std::string file = "rewrite-palette-laptop-seven-modes-" +
                                     std::string(appearance == Theme::Appearance::dark ? "dark" : "light") +
                                     (composited ? "" : "-no-compositor") + ".png";
            EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath(QString::fromStdString(file))));

            // Tab by Tab to the last mode: it scrolls into the visible part of the cards.
            for (int i = 0; i < 16 && !(window.content()->model().focusedCard() == 15u); ++i)
                window.controller().handleKey(PaletteKey::next);
            // With no card focused at first, sixteen steps lead from index 0 to 15. The bound on
            // the loop makes a focus that gets stuck fail here instead of running on forever.
            ASSERT_EQ(window.content()->model().focusedCard(), 15u);
            QApplication::processEvents();
            QWidget* viewport = window.content()->scroller()->viewport();
            // Mapped to the viewport and not to the window, because the viewport's rectangle is
            // exactly the part of the cards that can be seen.
            const QRect last(cards[15]->mapTo(viewport, QPoint(0, 0)), cards[15]->size());
            EXPECT_TRUE(viewport->rect().contains(last)) << "the focused mode is scrolled into view";
        }
    }
    QApplication::setPalette(before);
}

// Without a compositing manager what a window leaves clear draws black: the palette and the toast
// then fill their whole window, square and without the shadow band, and follow a compositor that
// starts later.
TEST_F(RewritePaletteWidgetTest, DrawsOpaqueWithoutACompositorAndFollowsOne) {
    // The probes capture this flag by reference, so changing it later plays a compositor that
    // starts or stops.
    bool composited = false;
    // True only if the four corner pixels and one near the middle of the top edge are fully
    // opaque. Rounded corners would show in the first four; a shadow band along the edge would
    // show in the fifth.
    auto opaqueCorners = [](const QImage& image) {
        for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                               QPoint(image.width() - 1, image.height() - 1), QPoint(image.width() / 2, 1)})
            if (qAlpha(image.pixel(p)) != 255) return false;
        return true;
    };
    RewritePaletteWindow window(workspace);
    window.setCompositionProbe([&] { return composited; });
    window.setMonitors([] { return oneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1080}); });
    window.show({}, twoModes(), nullptr, nullptr);
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
    // The content's margins are the room for the shadow, so without a compositor they have to be
    // zero.
    EXPECT_EQ(window.content()->contentsMargins(), QMargins());
    QApplication::processEvents();  // the scroll bar settles once laid out
    EXPECT_FALSE(window.content()->scroller()->verticalScrollBar()->isVisible()) << "all fits: nothing scrolls";
    // With no shadow band the window and the panel are the same size. The window's size is
    // converted because the panel's rectangle uses floating point.
    EXPECT_EQ(QSizeF(window.size()), window.content()->panelRect().size()) << "no room kept for a shadow";
    const QImage opaque = window.grab().toImage();
    EXPECT_TRUE(opaqueCorners(opaque));
    EXPECT_TRUE(opaque.save(vantrel::testing::screenshotPath("rewrite-palette-no-compositor.png")));

    composited = true;  // a compositor starts while the palette is shown
    // Changing the flag alone tells the window nothing; this call makes it take up the new state
    // while it stays open.
    window.refreshComposition();
    EXPECT_NE(window.content()->contentsMargins(), QMargins());
    // The panel itself is 540 wide, so anything above that is the band around it.
    EXPECT_GT(window.width(), 540) << "the shadow band is back";
    // A single translucent pixel among the five is enough for this to hold.
    EXPECT_FALSE(opaqueCorners(window.grab().toImage())) << "rounded, with a soft shadow";

    RewriteToast toast;
    // The flag is still true from the palette's part, so it is reset before the toast gets its
    // probe and shows a message.
    composited = false;
    toast.setCompositionProbe([&] { return composited; });
    toast.showMessage("Rewrote: Make It Shorter");
    const QImage flat = toast.grab().toImage();
    EXPECT_TRUE(opaqueCorners(flat));
    EXPECT_TRUE(flat.save(vantrel::testing::screenshotPath("rewrite-toast-no-compositor.png")));
}

// A rewrite that could not run says why in full, wrapped, for as long as it takes to read.
TEST_F(RewritePaletteWidgetTest, ProblemToastShowsItsWholeTextLongEnough) {
    RewriteToast toast;
    const std::string text = "This mode needs an AI model \u2014 nothing was changed";
    toast.showMessage("Rewrote: Fix Writing");  // the toast is reused after a short message
    // The second argument marks the message as a rewrite that was not completed.
    toast.showMessage(text, false);
    EXPECT_EQ(toast.message().toStdString(), text);
    // The pointer is kept and read again after later messages, so this test relies on the toast
    // reusing its label.
    const auto* label = toast.findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    // heightForWidth() gives the height the wrapped text needs at the label's present width; a
    // smaller label would cut off lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shown";
    EXPECT_TRUE(toast.rect().contains(QRect(label->mapTo(&toast, QPoint(0, 0)), label->size())))
        << "the text lies inside the toast";
    // The label must be at least half as wide as the text on one line: a text of 400 pixels needs
    // a label of 200 or more.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QString::fromStdString(text)) / 2)
        << "wrapped on a few lines, not a letter a line";
    EXPECT_GE(toast.visibleMilliseconds(), 4000);
    EXPECT_TRUE(toast.grab().save(vantrel::testing::screenshotPath("rewrite-toast-problem.png")));
    // Three times the text has to push the display time above the 4000 ms that the single text
    // must at least reach.
    toast.showMessage(text + text + text, false);
    EXPECT_GT(toast.visibleMilliseconds(), 4000) << "a longer text stays longer";
    EXPECT_LE(label->width(), RewriteToast::kMaximumTextWidth) << "wrapped, not one long line";
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // The palette over the last dictation because the selection could not be copied.
    toast.showMessage(std::string(RewritePaletteFeature::kSelectionNotCopiedLastText), false);
    // The longer text before this one has resized the toast, so the fit is checked again for this
    // message.
    EXPECT_TRUE(toast.rect().contains(QRect(label->mapTo(&toast, QPoint(0, 0)), label->size())));
    EXPECT_TRUE(toast.grab().save(vantrel::testing::screenshotPath("rewrite-toast-not-copied.png")));
}

// The palette and both toasts in the dark appearance, with and without a compositor, for a person
// to look at.
TEST_F(RewritePaletteWidgetTest, DarkAppearanceScreenshots) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Theme::qtPalette(Theme::Appearance::dark));
    // Both passes run under the dark palette set above; only the compositor's presence differs,
    // and it also selects the file name's ending.
    for (const bool composited : {true, false}) {
        const QString suffix = composited ? QStringLiteral("-dark.png") : QStringLiteral("-dark-no-compositor.png");
        RewritePaletteWindow window(workspace);
        window.setCompositionProbe([composited] { return composited; });
        window.setMonitors([] { return oneMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1080}); });
        window.show({}, twoModes(), nullptr, nullptr);
        ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
        QApplication::processEvents();
        // Confirms that the content really took the dark palette, so the saved images show what
        // their names say.
        EXPECT_EQ(Theme::appearanceOf(window.content()), Theme::Appearance::dark);
        EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath(QStringLiteral("rewrite-palette") + suffix)));
        RewriteToast toast;
        toast.setCompositionProbe([composited] { return composited; });
        toast.showMessage("Rewrote: Make It Shorter");
        EXPECT_TRUE(toast.grab().save(vantrel::testing::screenshotPath(QStringLiteral("rewrite-toast") + suffix)));
        // Reuses the toast once the first image is saved, so one toast serves for both the success
        // and the problem picture.
        toast.showMessage("This mode needs an AI model \u2014 nothing was changed", false);
        EXPECT_TRUE(
            toast.grab().save(vantrel::testing::screenshotPath(QStringLiteral("rewrite-toast-problem") + suffix)));
    }
    // Gives the application its earlier colours back for the tests that follow.
    QApplication::setPalette(before);
}

// Covers the toast's life: visible at once, gone by itself, then reused with a window title that
// follows the outcome.
TEST_F(RewritePaletteWidgetTest, ToastShowsTheMessageThenHides) {
    RewriteToast toast;
    toast.showMessage("Rewrote: Make It Shorter");
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.message(), "Rewrote: Make It Shorter");
    EXPECT_TRUE(toast.grab().save(vantrel::testing::screenshotPath("rewrite-toast.png")));
    // The toast hides without being told to; polling for up to 3000 ms leaves time for that and
    // fails if it stays.
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !toast.isVisible(); }, 3000));

    // A rewrite that did not happen is not announced as completed.
    toast.showMessage("No changes made", false);
    EXPECT_EQ(toast.message(), "No changes made");
    // The title comes from the flag and not from the message, and the next call shows that it
    // changes back after a failure.
    EXPECT_EQ(toast.windowTitle(), "Rewrite not completed");
    toast.showMessage("Rewrote: Fix Writing", true);
    EXPECT_EQ(toast.windowTitle(), "Rewrite completed");
}

}  // namespace
