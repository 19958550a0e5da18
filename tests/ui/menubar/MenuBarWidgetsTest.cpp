/*
 * Checks the tray mark and the menu bar popover by drawing them for real and reading back pixels,
 * label texts, accessible names and widget geometry. The mark tests call the renderer directly and
 * sample points of its images. The popover tests build a real controller and Qt popover over a
 * fake app state: a test sets up the fakes, launches, shows the popover, changes the state and
 * runs the loop before it looks. Screenshots are saved along the way, and taking one also settles
 * the layouts, so some geometry checks rely on that order.
 */
#include "app/settings/AppStateFakes.h"

#include "platform/HotKeys.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/qt/PopoverWindow.h"
#include "platform/qt/QtStatusItem.h"
#include "support/Mnemonics.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"
#include "ui/design/Contrast.h"
#include "ui/design/Theme.h"
#include "ui/design/ToggleSwitch.h"
#include "ui/menubar/BrandMarkRenderer.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/menubar/MenuBarPopoverView.h"
#include "ui/menubar/PopoverButtons.h"
#include "ui/menubar/QtMenuBar.h"
#include "ui/menubar/RecentTranscriptionRow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace vantrel::ui {
namespace {

using platform::Duration;
namespace Mark = BrandMarkRenderer;

using ::vantrel::testing::screenshotPath;

// The colour at a point given in the 18 pt image's own coordinates.
QColor at(const QImage& image, double x, double y) {
    // Pixels are addressed in device units, so the point is scaled first. In a 4x image, (16.5,
    // 3.7) becomes 66 and 14.8, and the cast drops the fraction, giving pixel (66, 14).
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
}

// A match is loose on purpose: each channel may differ by up to 29, and alpha must be above 200,
// so a half-transparent edge pixel does not count as the colour even when its hue is right.
bool isColour(const QColor& c, const QColor& expected) {
    return c.alpha() > 200 && std::abs(c.red() - expected.red()) < 30 && std::abs(c.green() - expected.green()) < 30 &&
           std::abs(c.blue() - expected.blue()) < 30;
}

// Each state is told apart by sampling a point inside its own badge and a point where another
// state's badge would sit. The 4x scale gives every point of the image a block of 4 by 4 pixels,
// so small badges can be hit reliably.
TEST(BrandMark, StatesAndBadgesAsPixels) {
    testing::qtTestApplication();
    const auto asset = Mark::loadMenuBarIcon(4.0);
    ASSERT_TRUE(asset.has_value());

    const auto idle = Mark::menuBarImage(BrandMarkStatus::idle, asset, 4.0);
    EXPECT_TRUE(idle.isTemplate);
    EXPECT_EQ(idle.image, *asset);  // the asset itself, no badge

    const auto recording = Mark::menuBarImage(BrandMarkStatus::recording, asset, 4.0);
    EXPECT_FALSE(recording.isTemplate);
    const QColor red = Mark::stateColor(BrandMarkStatus::recording);
    EXPECT_TRUE(isColour(at(recording.image, 9, 13.5), red));   // the V's point, in red
    EXPECT_TRUE(isColour(at(recording.image, 2.4, 3.9), red));  // the dot at the upper left
    // An empty lower right corner shows that the red went into the shape of the mark and not over
    // the whole square.
    EXPECT_EQ(at(recording.image, 16.5, 16.5).alpha(), 0);

    const auto processing = Mark::menuBarImage(BrandMarkStatus::processing, asset, 4.0);
    const QColor orange = Mark::stateColor(BrandMarkStatus::processing);
    EXPECT_TRUE(isColour(at(processing.image, 16.5, 3.7), orange));  // the plus at the upper right
    // This is the point where the recording dot was found above; it must be empty here, or badges
    // would leak from one state to another.
    EXPECT_EQ(at(processing.image, 2.4, 3.9).alpha(), 0);

    const auto success = Mark::menuBarImage(BrandMarkStatus::success, asset, 4.0);
    EXPECT_TRUE(isColour(at(success.image, 16.8, 6.6), Mark::stateColor(BrandMarkStatus::success)));  // the check
    EXPECT_EQ(at(success.image, 16.5, 3.7).alpha(), 0);

    // Two calls draw the same pixels into two images.
    const auto again = Mark::menuBarImage(BrandMarkStatus::recording, asset, 4.0);
    EXPECT_EQ(again.image, recording.image);
    // Both images are still alive, so equal addresses could only mean a shared buffer. constBits()
    // is used because bits() would detach a shared image and hide that.
    EXPECT_NE(again.image.constBits(), recording.image.constBits());
}

// With no asset the renderer still has to give a usable mark: a plain disc, a template at rest and
// in the state's colour otherwise.
TEST(BrandMark, FallbackDiscWithoutTheAsset) {
    testing::qtTestApplication();
    EXPECT_FALSE(Mark::loadMenuBarIcon(1.0, QStringLiteral(":/vantrel/no-such-mark.svg")).has_value());
    const auto idle = Mark::menuBarImage(BrandMarkStatus::idle, std::nullopt, 2.0);
    EXPECT_TRUE(idle.isTemplate);
    // The 18 pt image at scale 2 is 36 pixels a side.
    EXPECT_EQ(idle.image.size(), QSize(36, 36));
    EXPECT_GT(at(idle.image, 9, 9).alpha(), 200);
    // The disc covers 4 to 14 pt, so 3.5 pt, pixel 7 at this scale, lies just outside its left
    // edge at pixel 8.
    EXPECT_EQ(at(idle.image, 3.5, 9).alpha(), 0);  // 10 pt across, 4 pt in from each side
    const auto success = Mark::menuBarImage(BrandMarkStatus::success, std::nullopt, 2.0);
    EXPECT_FALSE(success.isTemplate);
    EXPECT_TRUE(isColour(at(success.image, 9, 9), Mark::stateColor(BrandMarkStatus::success)));
    EXPECT_EQ(at(success.image, 16.8, 6.6).alpha(), 0);  // no badge
    // A template takes the tray's colour.
    EXPECT_TRUE(isColour(at(Mark::resolved(idle, Qt::white), 9, 9), Qt::white));
}

// Alpha is fixed at 255, so the contrast is worked out between two opaque colours whatever
// transparency the source had.
Rgba rgbaOf(const QColor& c) {
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()), 255};
}

// The mark at rest stands out on the panel it is drawn on, light or dark, and is drawn anew when the
// desktop's palette changes.
TEST(BrandMark, TheTrayMarkStandsOutOnItsPanelAndFollowsThePalette) {
    testing::qtTestApplication();
    // The panels run from white to black with two tinted ones. The middle grey is the tightest
    // case, as neither a light nor a dark mark has much room against it.
    for (const char* panel : {"ffffff", "f5f5f7", "d6d6d6", "777777", "3c3f41", "1c1c1e", "000000", "2e3440", "f0a0c0"}) {
        const QColor colour(QStringLiteral("#") + QLatin1String(panel));
        EXPECT_GE(contrastRatio(rgbaOf(Mark::tintForPanel(colour)), rgbaOf(colour)), kGraphicContrast) << panel;
    }

    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    // The mark's colour: the first nearly opaque pixel of its 1x image.
    auto markColour = [](const QtMenuBarStatusButton& button) {
        auto* tool = qobject_cast<QToolButton*>(button.item().buttonWindow());
        const QImage image = tool->icon().pixmap(QSize(18, 18)).toImage();
        // Rows are scanned from the top. The alpha limit of 240 skips the softened edge pixels,
        // whose colour would be a poor sample of the mark.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 240) return image.pixelColor(x, y);
        // An image with no such pixel gives an invalid colour, which the isValid() check below
        // turns into a failure instead of a contrast figure for black.
        return QColor();
    };
    QtMenuBarStatusButton button(false);
    QApplication::setPalette(Theme::qtPalette(Theme::Appearance::light));
    // Lets the palette change reach the widgets before the mark is set and read.
    QCoreApplication::processEvents();
    button.setMark(BrandMarkStatus::idle);
    const QColor onLight = markColour(button);
    ASSERT_TRUE(onLight.isValid());
    EXPECT_GE(contrastRatio(rgbaOf(onLight), rgbaOf(Theme::background.resolve(Theme::Appearance::light))), kGraphicContrast);

    QApplication::setPalette(Theme::qtPalette(Theme::Appearance::dark));
    QCoreApplication::processEvents();
    // setMark() is not called again after the switch to dark, so a different colour here can only
    // come from the button redrawing itself on the palette change.
    const QColor onDark = markColour(button);
    EXPECT_NE(onDark, onLight);
    EXPECT_GE(contrastRatio(rgbaOf(onDark), rgbaOf(Theme::background.resolve(Theme::Appearance::dark))), kGraphicContrast);
    QApplication::setPalette(before);
}

// A status button that records its marks; the popover is the real Qt one.
struct RecordingButton final : MenuBarStatusButton {
    // Marks are ignored here; the click handler is the only thing this button keeps.
    void setMark(BrandMarkStatus) override {}
    void setClickHandler(std::function<void()> h) override { click = std::move(h); }
    // A fixed place for the popover to hang from, so that nothing depends on where a real tray
    // would put the icon.
    std::optional<platform::Rect> frame() const override { return platform::Rect{600, 0, 24, 24}; }
    std::function<void()> click;
};

// The fakes the tests adjust, such as history and platform, come from the harness. The controller
// holds a plain pointer to the state, so it is declared after it and destroyed first. The popover
// pointer does not own anything: the controller owns the object, and the pointer stays null until
// the controller has asked for a popover.
struct PopoverWidgets : ::testing::Test, testing::AppStateHarness {
    std::shared_ptr<platform::memory::MemoryPasteboard> pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    std::unique_ptr<AppState> state;
    std::unique_ptr<MenuBarController> controller;
    QtMenuBarPopover* popover = nullptr;
    int cancels = 0;

    // The memory pasteboard goes in before any state or controller exists, so a copy made in a
    // test can be read back from it.
    PopoverWidgets() {
        testing::qtTestApplication();
        platform::Platform::update([&](platform::Services& s) { s.pasteboard = pasteboard; });
    }
    // Kept apart from the constructor so that a test can first fill the history or change
    // permissions and models, and have them in place when the state and controller are built.
    void launch() {
        state = std::make_unique<AppState>(dependencies());
        MenuBarController::Dependencies d;
        d.state = state.get();
        d.makeStatusButton = [] { return std::make_unique<RecordingButton>(); };
        // The address is noted before ownership passes to the controller; view() goes through it
        // afterwards.
        d.makePopover = [this](MenuBarPopoverModel& model) {
            auto p = std::make_unique<QtMenuBarPopover>(model);
            popover = p.get();
            return p;
        };
        // Reads the state when called, not when wired, so later changes of provider or model are
        // seen.
        d.readiness = [this] { return providerReadiness(*state); };
        d.desktopPermissions = DesktopPermissions::readInstalled;
        d.cancelDictation = [this] { ++cancels; };
        controller = std::make_unique<MenuBarController>(std::move(d));
        // As the application delegate wires it.
        controller->onSelectProvider = [this](const std::string& id) {
            state->updateSetting(&AppSettings::postProcessProviderId, id);
        };
    }
    MenuBarPopoverView& view() { return popover->view(); }
    // Runs the loop until idle after the change, so work posted by it is done before the test
    // looks at the view.
    void setStatus(const std::string& s) {
        state->updateStatus(s);
        platform.loop->runUntilIdle();
    }
    // Visibility is asked relative to the view, so labels of the layouts that are hidden at the
    // moment are left out, while the answer does not depend on the window itself being on screen.
    QStringList labelTexts() {
        QStringList out;
        for (auto* label : view().findChildren<QLabel*>())
            if (label->isVisibleTo(&view())) out << label->text();
        return out;
    }
    // Refreshes, settles and renders the view, saves the picture and returns it for pixel checks.
    // Checks of geometry should come after a call to this, when the layouts have run.
    QImage shoot(const QString& name) {
        view().refresh();
        // Let the layouts settle as the event loop would before the window paints.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QImage image(view().size(), QImage::Format_ARGB32);
        view().render(&image);
        EXPECT_TRUE(image.save(screenshotPath(name)));
        return image;
    }
};

// Every entry carries the same fixed time, so entries differ only by id and text. Leaving out the
// processed text makes an entry that was never polished.
RecentTranscription entry(std::int64_t id, std::string original, std::optional<std::string> processed = std::nullopt) {
    RecentTranscription e;
    e.id = id;
    e.originalText = std::move(original);
    e.processedText = std::move(processed);
    e.timestamp = platform::WallTime(std::chrono::seconds(1'765'000'000));
    return e;
}

TEST_F(PopoverWidgets, RestLayoutWithHistoryAndEmpty) {
    // The ids run from 100 down to 96, so the first entry is the newest. Each has a processed text
    // too long for its row, which the ellipsis check below needs.
    for (int i = 0; i < 5; ++i)
        history->entries.push_back(entry(100 - i, "raw " + std::to_string(i),
                                         "Send the quarterly figures to Dana before Friday, and ask whether the "
                                         "board wants the regional breakdown in the appendix or in the main deck this "
                                         "time around, since last quarter they asked for both."));
    launch();
    controller->showPopover();
    ASSERT_TRUE(controller->isPopoverShown());
    EXPECT_EQ(popover->window().size(), QSize(340, 580));
    EXPECT_EQ(view().shownLayout(), PopoverLayout::rest);
    EXPECT_EQ(view().accessibleName(), QStringLiteral("Vantrel menu - ready to dictate"));
    const QStringList texts = labelTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Write with your voice")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Alt + Space")));
    EXPECT_TRUE(texts.contains(QStringLiteral("RECENT TRANSCRIPTIONS")));
    ASSERT_EQ(view().recentRows().size(), 1u);  // five loaded, the newest shown
    EXPECT_EQ(view().recentRows()[0]->textLines(292).size(), 3);
    // U+2026 is the ellipsis: the text is cut at three lines and says so.
    EXPECT_TRUE(view().recentRows()[0]->textLines(292).back().endsWith(QChar(0x2026)));
    EXPECT_EQ(view().picker()->accessibleName(), QStringLiteral("AI polish provider"));
    // A new document on a machine without a system model: built-in polishing, not a warning.
    EXPECT_EQ(view().picker()->label(), QStringLiteral("Built-in polishing"));
    EXPECT_FALSE(view().picker()->notReady());
    EXPECT_TRUE(view().picker()->accessibleDescription().startsWith(QStringLiteral("Built-in polishing.")));
    QStringList actions;
    // The names are gathered in the order the view holds its children and compared as a list, so a
    // reordered or extra action button fails as well as a missing one.
    for (auto* b : view().findChildren<QAbstractButton*>())
        if (dynamic_cast<PopoverActionButton*>(b)) actions << b->accessibleName();
    EXPECT_EQ(actions, (QStringList{"History", "Preferences", "Check for Updates", "Quit Vantrel"}));
    shoot(QStringLiteral("menubar-popover-rest.png"));

    // Copying marks the row and fills the clipboard; the mark goes after 1.5 s.
    view().recentRows()[0]->click();
    // The original text begins with "raw", so these eight characters show that the processed text
    // was copied.
    EXPECT_EQ(pasteboard->string()->substr(0, 8), "Send the");
    EXPECT_TRUE(view().recentRows()[0]->isCopied());
    shoot(QStringLiteral("menubar-popover-copied.png"));
    platform.loop->advance(Duration(1.6));
    EXPECT_FALSE(view().recentRows()[0]->isCopied());

    // The history is emptied behind the popover's back, and closing and opening it again is what
    // brings the list up to date.
    history->entries.clear();
    controller->closePopover();
    controller->showPopover();
    EXPECT_TRUE(labelTexts().contains(QStringLiteral("No recent transcriptions")));
    EXPECT_TRUE(view().recentRows().empty());
    shoot(QStringLiteral("menubar-popover-empty.png"));
}

// The header's shown widgets, top to bottom, each wholly above the next: none drawn over another.
bool headerStacksWithoutOverlap(MenuBarPopoverView& view, const QString& title) {
    QLabel* titleLabel = nullptr;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text() == title && label->isVisibleTo(&view)) titleLabel = label;
    if (!titleLabel) return false;
    // The title's parent holds the whole header column, so its layout lists the title's neighbours
    // in order.
    QLayout* column = titleLabel->parentWidget()->layout();
    // Starting at -1 lets the first widget sit at 0. QRect's bottom is the last row inside it: a
    // widget at 0 with height 20 ends at 19, so the next may start at 20, but 19 counts as
    // overlap.
    int bottom = -1;
    for (int i = 0; i < column->count(); ++i) {
        QWidget* w = column->itemAt(i)->widget();
        // Spacers and nested layouts have no widget of their own and are passed over, as are
        // hidden widgets.
        if (!w || !w->isVisibleTo(&view)) continue;
        if (w->geometry().top() <= bottom) return false;
        bottom = w->geometry().bottom();
    }
    return true;
}

// No sound server, and the layout switch takes the rewrite shortcut: the title says dictation
// cannot work, the chip why (and leads to the main window), a note names the rewrite shortcut,
// with room for all of them at every text size; all three go once the sound server is back and
// the shortcut works.
TEST_F(PopoverWidgets, WhatStopsDictationAndThePaletteIsSaid) {
    platform.permissions->audioInput = false;
    history->entries.push_back(entry(7, "raw",
                                     "Send the quarterly figures to Dana before Friday, and ask whether the board "
                                     "wants the regional breakdown."));
    launch();
    state->setHeldRewriteShortcut(HeldShortcut{"option+shift+space", HeldShortcut::Holder::layoutSwitch,
                                               platform::ModifierFlag::option | platform::ModifierFlag::shift});
    platform.loop->runUntilIdle();
    controller->showPopover();
    platform.loop->runUntilIdle();
    QStringList texts = labelTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cannot dictate"))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Microphone: No audio input")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Rewrite shortcut: Taken by the layout switch")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Write with your voice")));
    EXPECT_EQ(view().accessibleName(), QStringLiteral("Vantrel menu - Cannot dictate"));
    shoot(QStringLiteral("menubar-popover-cannot-dictate.png"));
    // Comes after the screenshot because only then are the widgets' positions settled.
    EXPECT_TRUE(headerStacksWithoutOverlap(view(), QStringLiteral("Cannot dictate")));
    // The dictation shortcut taken too, at the largest text size.
    state->setHeldDictationShortcut(HeldShortcut{"option+space"});
    state->updateSetting(&AppSettings::fontSizeScale, FontSizeScale::extraLarge);
    platform.loop->runUntilIdle();
    shoot(QStringLiteral("menubar-popover-cannot-dictate-extra-large.png"));
    // With the dictation shortcut taken as well, the title names the shortcut instead of the
    // missing microphone, and the longer header must still fit at the largest text.
    EXPECT_TRUE(headerStacksWithoutOverlap(view(), QStringLiteral("Alt + Space is not working")));

    platform.permissions->audioInput = true;
    state->setHeldDictationShortcut(std::nullopt);
    state->setHeldRewriteShortcut(std::nullopt);
    // The audio input is a bare flag in the fake that tells nobody when it changes, so the loop is
    // moved on by one full interval of the permissions watch for it to be read again.
    platform.loop->advance(Duration(DesktopPermissionsWatch::kInterval));
    platform.loop->runUntilIdle();
    texts = labelTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Write with your voice"))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Alt + Space")));
    // Searches the joined texts, so the note is caught whatever follows its first words.
    EXPECT_FALSE(texts.join("|").contains(QStringLiteral("Rewrite shortcut")));
}

TEST_F(PopoverWidgets, RecordingAndPolishingCards) {
    launch();
    state->updateSetting(&AppSettings::fontSizeScale, FontSizeScale::extraLarge);
    controller->showPopover();
    setStatus("recording");
    platform.loop->advance(Duration(75.5));
    EXPECT_EQ(view().shownLayout(), PopoverLayout::recording);
    // 75.5 s is one minute and 15.5 s; the half second is dropped, not rounded up.
    EXPECT_EQ(view().elapsedLabel()->text(), QStringLiteral("1m 15s"));
    EXPECT_EQ(view().accessibleName(), QStringLiteral("Vantrel menu - recording in progress"));
    // At the extra large setting the size comes to 16.5 * 0.75 = 12.375 points.
    EXPECT_DOUBLE_EQ(view().elapsedLabel()->font().pointSizeF(), 16.5 * 0.75);
    EXPECT_TRUE(view().aiPolishSwitch()->isChecked());
    view().aiPolishSwitch()->click();
    EXPECT_FALSE(state->settings().postProcessEnabled);
    QAbstractButton* stop = nullptr;
    for (auto* b : view().findChildren<QAbstractButton*>())
        if (dynamic_cast<PopoverWideButton*>(b) && b->accessibleName() == QStringLiteral("Stop Recording")) stop = b;
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->accessibleDescription(), QStringLiteral("Cancels the current dictation session"));
    shoot(QStringLiteral("menubar-popover-recording.png"));
    stop->click();
    // Stopping from the popover goes through the cancel callback, counted here, and must leave the
    // popover open.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(controller->isPopoverShown());

    state->updateSetting(&AppSettings::fontSizeScale, FontSizeScale::standard);
    // The provider is chosen and its model made available before the status changes, so the
    // polishing card can name Vantrel AI as the one at work.
    state->updateSetting(&AppSettings::postProcessProviderId, std::string("mlx_tamrin"));
    localModel->available.insert(LocalModelTier::pro);
    setStatus("processing");
    state->setLiveTranscriptionText("so the plan is to ship the beta on thursday and collect feedback over the weekend "
                                    "then decide on monday whether the onboarding changes go into the release");
    platform.loop->runUntilIdle();
    EXPECT_EQ(view().shownLayout(), PopoverLayout::polishing);
    const QStringList texts = labelTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Polishing with Vantrel AI")));
    EXPECT_TRUE(texts.contains(QStringLiteral("RAW TRANSCRIPT PREVIEW")));
    shoot(QStringLiteral("menubar-popover-polishing.png"));
}

TEST_F(PopoverWidgets, PickerStoresTheProviderAfterClosing) {
    systemModel->available = true;
    launch();
    controller->showPopover();
    // The menu has no parent, so the test owns it and frees it through the pointer.
    std::unique_ptr<QMenu> menu(view().makeProviderMenu(nullptr));
    EXPECT_EQ(vantrel::testing::mnemonicsIn(*menu), QStringList());
    EXPECT_EQ(vantrel::testing::mnemonicsIn(view()), QStringList());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Built-in polishing"));
    EXPECT_TRUE(actions[2]->isEnabled());
    // The current provider carries a check mark, no check box: its icon, the others' blank.
    auto mark = [](const QAction* a) { return a->icon().pixmap(16).toImage(); };
    EXPECT_FALSE(actions[0]->isCheckable());
    EXPECT_NE(mark(actions[0]), mark(actions[2]));  // the default provider
    EXPECT_EQ(mark(actions[1]), mark(actions[2]));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("System language model"));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());  // no local model on disk
    bool closedFirst = false;
    // Replaces the handler set by launch(), so it has to store the choice itself. It also notes
    // whether the popover was already closed when the choice arrived, which is the order under
    // test.
    controller->onSelectProvider = [&](const std::string& id) {
        closedFirst = !controller->isPopoverShown();
        state->updateSetting(&AppSettings::postProcessProviderId, id);
    };
    localModel->available.insert(LocalModelTier::pro);
    // The first menu was built while the local model was missing and its entry disabled, so a new
    // one is made to have an entry that can be triggered.
    std::unique_ptr<QMenu> fresh(view().makeProviderMenu(nullptr));
    fresh->actions()[1]->trigger();
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(state->settings().postProcessProviderId, "mlx_tamrin");
    bool logged = false;
    for (const auto& line : platform.log->lines())
        logged = logged || line.line.find("[TRAY PICKER] Vantrel AI selected") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(PopoverWidgets, DarkAppearanceScreenshot) {
    history->entries.push_back(entry(1, "Short note to self about the dentist", std::nullopt));
    launch();
    QPalette dark;
    dark.setColor(QPalette::Window, Theme::background.resolve(Theme::Appearance::dark));
    dark.setColor(QPalette::WindowText, Qt::white);
    controller->showPopover();
    // The palette is set on the popover's window alone, not the application, so the view has to
    // take its appearance from the widget it lives in.
    popover->window().setPalette(dark);
    const QImage image = shoot(QStringLiteral("menubar-popover-dark.png"));
    EXPECT_EQ(Theme::appearanceOf(&view()), Theme::Appearance::dark);
    // A point 10 pixels in from the lower right corner of the 340 by 580 popover, clear of its
    // content. Lightness runs from 0 to 255, so below 40 means the panel itself was painted dark.
    EXPECT_LT(image.pixelColor(330, 570).lightness(), 40);
}

}  // namespace
}  // namespace vantrel::ui
