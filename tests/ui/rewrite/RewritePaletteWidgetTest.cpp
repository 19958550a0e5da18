#include "ui/rewrite/RewritePaletteCards.h"
#include "ui/rewrite/RewritePaletteContent.h"
#include "ui/rewrite/RewritePaletteWindow.h"
#include "ui/rewrite/RewriteToast.h"
#include "ui/rewrite/model/PaletteContentModel.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableWorkspace.h"
#include "support/Screenshots.h"
#include "support/QtTestApplication.h"

#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::ui;

namespace {

std::vector<RewriteMode> twoModes() {
    return {{"m1", "Legal Brief", "Rewrite this as a concise legal brief with numbered points and no filler at all.",
             "legal mode", true, "briefcase"},
            {"m2", "Slack Update", "Write a quick Slack update.", std::nullopt, true, "bubble.left.and.bubble.right.fill"}};
}

class RewritePaletteWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { vantrel::testing::qtTestApplication(); }
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<platform::memory::SettableWorkspace> workspace =
        std::make_shared<platform::memory::SettableWorkspace>(platform.loop);
};

TEST_F(RewritePaletteWidgetTest, RendersAtItsSizeWithAccessibleCards) {
    RewritePaletteWindow window(workspace);
    std::vector<std::string> chosen;
    window.show({}, twoModes(), std::nullopt, [&](RewriteAction a) { chosen.emplace_back(rawValue(a)); }, nullptr);
    ASSERT_TRUE(window.content());
    EXPECT_EQ(window.content()->panelRect().size(), QSizeF(540, 788));
    const auto& cards = window.content()->cards();
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards[0]->accessibleName(), "Fix Writing: Fix grammar, spelling, and punctuation");
    EXPECT_EQ(cards[0]->accessibleDescription(), "Applies the fix writing rewrite action to the selected text");
    EXPECT_EQ(cards[9]->accessibleName(), "Legal Brief: rewrite mode");
    EXPECT_EQ(window.content()->closeButton()->accessibleName(), "Close rewrite palette");
    for (auto* card : cards) EXPECT_GE(card->height(), card->isEnabled() ? 60 : 0);
    EXPECT_GE(cards[0]->height(), 150);
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette.png")));

    cards[1]->click();
    EXPECT_EQ(chosen, (std::vector<std::string>{"make_shorter"}));
    EXPECT_FALSE(window.isVisible()) << "hidden at once";
    cards[2]->click();
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(cards[2]->property("accessibleValue").toString(), "Processing");
    EXPECT_TRUE(window.content()->grab().save(vantrel::testing::screenshotPath("rewrite-palette-processing.png")));
}

TEST_F(RewritePaletteWidgetTest, FewActionsExtraLargeTextAndEscape) {
    RewritePaletteWindow window(workspace);
    window.show({"make_longer", "sound_professional", "sound_friendly", "sound_confident", "bullet_points",
                 "key_takeaways"},
                {}, std::nullopt, nullptr, nullptr, FontSizeScale::extraLarge);
    EXPECT_EQ(window.content()->panelRect().width(), 540);
    EXPECT_GT(window.content()->panelRect().height(), 340) << "grown for the large text, not clipped";
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-extra-large.png")));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&window, &other);
    EXPECT_TRUE(window.controller().isShown());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.controller().isShown());
}

// Keys sent to the panel itself (the global keys reach the same controller): arrows and Tab move a
// visible focus, Return runs it. Five modes wrap two to a row and scroll past two rows.
TEST_F(RewritePaletteWidgetTest, KeyboardFocusIsDrawnAndReturnRunsIt) {
    auto modes = twoModes();
    for (const char* name : {"Meeting Notes", "Tweet", "Apology"})
        modes.push_back({std::string("id-") + name, name, "Rewrite it.", std::nullopt, true, "sparkles"});
    RewritePaletteWindow window(workspace);
    std::vector<std::string> chosen;
    window.show(
        {}, modes, std::nullopt, [&](RewriteAction a) { chosen.emplace_back(rawValue(a)); },
        [&](const RewriteMode& m) { chosen.push_back("mode:" + m.name); });
    const auto& cards = window.content()->cards();
    ASSERT_EQ(cards.size(), 14u);
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return window.isVisible(); }));
    // Every mode card lies inside the panel: none is cut off at its right edge.
    for (std::size_t i = 9; i < cards.size(); ++i) {
        const QRect inPanel(cards[i]->mapTo(&window, QPoint(0, 0)), cards[i]->size());
        EXPECT_LE(inPanel.right(), window.content()->panelRect().right()) << i;
    }
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&window, &event);
    };
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(window.content()->model().focusedCard(), 1u);
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-keyboard-focus.png")));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window.content()->model().focusedCard(), 13u) << "Shift+Tab wraps to the last mode";
    QApplication::processEvents();
    EXPECT_TRUE(cards[13]->visibleRegion().boundingRect().height() > cards[13]->height() / 2)
        << "the focused mode is scrolled into view";
    EXPECT_TRUE(window.grab().save(vantrel::testing::screenshotPath("rewrite-palette-modes-scrolled.png")));
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<std::string>{"mode:Apology"});
}

TEST_F(RewritePaletteWidgetTest, ToastShowsTheMessageThenHides) {
    RewriteToast toast;
    toast.showMessage("Rewrote: Make It Shorter");
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.message(), "Rewrote: Make It Shorter");
    EXPECT_TRUE(toast.grab().save(vantrel::testing::screenshotPath("rewrite-toast.png")));
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !toast.isVisible(); }, 3000));

    // A rewrite that did not happen is not announced as completed.
    toast.showMessage("No changes made", false);
    EXPECT_EQ(toast.message(), "No changes made");
    EXPECT_EQ(toast.windowTitle(), "Rewrite not completed");
    toast.showMessage("Rewrote: Fix Writing", true);
    EXPECT_EQ(toast.windowTitle(), "Rewrite completed");
}

}  // namespace
