#include "dictation/PasteFailureNotice.h"
#include "platform/memory/MemoryPlatform.h"
#include "rewrite/actions/RewriteAction.h"
#include "ui/panels/FloatingPanelsSurface.h"
#include "ui/panels/NoticePanel.h"
#include "ui/panels/PanelWidgets.h"
#include "ui/panels/PreviewPopupView.h"
#include "ui/panels/PreviewPopupWindow.h"
#include "ui/panels/RecordingOverlayView.h"
#include "ui/panels/RecordingOverlayWindow.h"

#include "support/QtTestApplication.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vantrel::ui::panels {
namespace {

using ::vantrel::testing::screenshotPath;

QImage render(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    for (auto* child : widget.findChildren<QWidget*>())
        if (child->layout()) child->layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    image.save(screenshotPath(name));
    return image;
}

template <typename T>
std::vector<QString> texts(QWidget& root) {
    std::vector<QString> out;
    for (auto* label : root.findChildren<QLabel*>()) out.push_back(label->text());
    return out;
}

bool hasText(QWidget& root, const QString& text) {
    for (const auto& t : texts<QLabel>(root))
        if (t == text) return true;
    return false;
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }
    platform::memory::MemoryPlatform platform;
    AppSettings settings;
    std::string live = "Please send the quarterly report to finance before noon and copy the whole team on it";
    int cancels = 0, stops = 0;

    OverlaySources sources() {
        OverlaySources s;
        s.liveText = [this] { return live; };
        s.settings = [this] { return settings; };
        s.effectiveTone = [](const AppSettings&) { return RefinementTone::email; };
        s.frontmostAppName = [] { return std::optional<std::string>("Mail"); };
        s.audioLevel = [] { return 0.6f; };
        s.cancel = [this] { ++cancels; };
        s.stop = [this] { ++stops; };
        return s;
    }
};

TEST_F(Panels, OverlayShowsTheDictationAndItsButtonsAct) {
    RecordingOverlayView view(sources());
    view.resetForShow();
    view.setLevelForTesting(0.6f);
    const QImage image = render(view, QStringLiteral("recording-overlay.png"));
    EXPECT_EQ(view.width(), RecordingOverlayView::kWidth + view.shadowMargins().left() + view.shadowMargins().right());
    EXPECT_TRUE(hasText(view, QStringLiteral("Live Listening")));
    EXPECT_TRUE(hasText(view, QStringLiteral("Email tone")));
    EXPECT_TRUE(hasText(view, QStringLiteral("\u2022 Mail")));
    EXPECT_TRUE(hasText(view, QStringLiteral("On-device")));
    // The panel is opaque where it is drawn, and the shadow room around it is see-through.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 40);

    QAbstractButton* cancel = nullptr;
    QAbstractButton* stop = nullptr;
    for (auto* b : view.findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == QStringLiteral("Cancel recording")) cancel = b;
        if (b->accessibleName() == QStringLiteral("Stop recording")) stop = b;
    }
    ASSERT_TRUE(cancel && stop);
    cancel->click();
    stop->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(view.isPolling());
    view.stopActivity();
    EXPECT_FALSE(view.isPolling());

    settings.fontSizeScale = FontSizeScale::extraLarge;
    settings.smartContextEnabled = false;
    live = "Listening...";
    view.refresh();
    render(view, QStringLiteral("recording-overlay-extra-large.png"));
    EXPECT_TRUE(hasText(view, QStringLiteral("Default tone")));
}

// Everything the view puts before a user: visible labels, the transcript and summary lines, and
// what it tells assistive technologies.
std::vector<QString> everythingShown(QWidget& root) {
    std::vector<QString> out;
    for (auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root)) out.push_back(label->text());
    for (auto* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) continue;
        out.push_back(widget->accessibleDescription());
        // A plain widget without a meta-object of its own: findChildren cannot tell it apart.
        if (auto* line = dynamic_cast<ElidedLabel*>(widget)) out.push_back(line->text());
    }
    return out;
}

bool showsText(QWidget& root, const QString& part) {
    const auto all = everythingShown(root);
    return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(part); });
}

// In a password field the overlay shows none of the words heard and no tone (the text is pasted
// as spoken); the next dictation's show brings the words back.
TEST_F(Panels, OverlayInAProtectedFieldShowsNoWordsAndNoTone) {
    live = "my bank password is quarterly noon";
    RecordingOverlayWindow window(sources(), [] { return OverlayPosition::bottom; });
    window.showOverlay();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isVisible(); }));
    auto& view = window.content();
    EXPECT_TRUE(showsText(view, QStringLiteral("quarterly")));
    EXPECT_TRUE(showsText(view, QStringLiteral("Email tone")));

    view.setProtectedField(true);
    view.resetForShow();  // a redraw of every line, as a settings change makes
    render(view, QStringLiteral("recording-overlay-protected-field.png"));
    for (const char* word : {"quarterly", "noon", "password is", "tone"})
        EXPECT_FALSE(showsText(view, QString::fromUtf8(word))) << word;
    EXPECT_TRUE(showsText(view, QString::fromUtf8(kProtectedFieldTranscript.data())));
    EXPECT_TRUE(showsText(view, QString::fromUtf8(kProtectedFieldSummary.data())));
    live = "my bank password is quarterly noon and more";
    view.refreshTranscript();  // a later partial result
    EXPECT_FALSE(showsText(view, QStringLiteral("quarterly")));

    window.showOverlay();  // the next dictation
    EXPECT_FALSE(view.protectedField());
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(showsText(view, QStringLiteral("quarterly")));
    EXPECT_TRUE(showsText(view, QStringLiteral("Email tone")));
    window.hideOverlay();
}

// The overlay opens on the screen of the window dictated into, wherever the pointer is; on the
// pointer's screen only when that window is not known.
TEST_F(Panels, OverlayWindowPlacesItselfOnTheTargetWindowsScreenAndStopsPollingWhenHidden) {
    const ScreenArea second{{1600, 0, 1280, 1024}, {1600, 30, 1280, 994}};
    RecordingOverlayWindow::Desktop desktop;
    desktop.screens = [second] { return std::vector<ScreenArea>{{{0, 0, 1600, 1000}, {0, 0, 1600, 930}}, second}; };
    PanelPoint pointer{2000, 400};
    desktop.pointer = [&] { return pointer; };
    OverlayPosition position = OverlayPosition::right;
    RecordingOverlayWindow window(
        sources(), [&] { return position; }, desktop);
    const PanelPoint onFirst{1600 - 660 - 50, (930 - 268) / 2};
    const PanelPoint onSecond{2880 - 660 - 50, 30 + (994 - 268) / 2};
    const struct {
        const char* name;
        std::optional<PanelRect> target;
        PanelPoint pointer;
        PanelPoint origin;
    } rows[] = {
        {"target on the first screen, pointer on the second", PanelRect{200, 100, 800, 600}, {2000, 400}, onFirst},
        {"target on the second screen, pointer on the first", PanelRect{1900, 100, 800, 600}, {300, 300}, onSecond},
        {"target mostly on the second screen", PanelRect{1300, 100, 900, 600}, {300, 300}, onSecond},
        {"no target known", std::nullopt, {2000, 400}, onSecond},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pointer = row.pointer;
        window.showOverlay(row.target);
        ASSERT_TRUE(testing::processEventsUntil([&] { return window.isVisible(); }));
        EXPECT_EQ(window.panelOrigin(), row.origin);
        window.hideOverlay();
    }
    window.showOverlay();
    EXPECT_FALSE(window.isVisible());  // it appears on the next turn of the loop
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.panelOrigin(), onSecond);
    EXPECT_TRUE(window.content().isPolling());
    window.hideOverlay();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.alphaValue(), 0);
    EXPECT_FALSE(window.content().isPolling());

    // A hide between a show and its turn of the loop wins.
    window.showOverlay();
    window.hideOverlay();
    testing::processEventsUntil([] { return false; }, 50);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Panels, NoticeSaysWhyThePasteFailedAndWhereTheTextIs) {
    NoticePanel panel;
    const auto notice = pasteFailureNotice(PasteError::pasteNotReceived, false);
    panel.showNotice(notice.title, notice.message);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.titleText(), "Paste Failed");
    EXPECT_EQ(panel.messageText(), notice.message);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));  // never takes the keyboard
    const QImage image = render(panel, QStringLiteral("paste-failed-notice.png"));
    EXPECT_GT(image.height(), 40);
    // It stays as long as its text takes to read: four seconds at the least, longer for more.
    EXPECT_GE(panel.visibleMilliseconds(), 4000);
    panel.showNotice("Hi", "Ok");
    EXPECT_EQ(panel.visibleMilliseconds(), 4000);
    panel.showNotice(notice.title, notice.message + " " + notice.message + " " + notice.message);
    EXPECT_GT(panel.visibleMilliseconds(), 6000);

    // A terminal's own keys, and a microphone that went away mid-dictation, in the same panel.
    const auto terminal = pasteFailureNotice(PasteError::pasteNotReceived, false, "Shift+Insert");
    panel.showNotice(terminal.title, terminal.message);
    render(panel, QStringLiteral("paste-failed-notice-xterm.png"));
    panel.showNotice("Microphone Lost",
                     "The microphone stopped while you were dictating. What was heard until then is being delivered; "
                     "check the input device in your sound settings before dictating again.");
    EXPECT_EQ(panel.titleText(), "Microphone Lost");
    render(panel, QStringLiteral("microphone-lost-notice.png"));
}

TEST_F(Panels, PreviewAnswersOnceWhateverEndsIt) {
    PreviewPopupWindow window([] { return std::vector<ScreenArea>{{{0, 0, 1440, 900}, {0, 0, 1440, 875}}}; });
    std::vector<std::string> events;
    auto showing = [&](const std::string& tag) {
        PreviewPopupWindow::Showing s;
        s.text = "Send the report to finance before noon.";
        s.choices.paste = [&events, tag] { events.push_back(tag + ":paste"); };
        s.choices.edit = [&events, tag](const std::string& t, const std::string&) {
            events.push_back(tag + ":edit:" + t);
        };
        s.choices.discard = [&events, tag] { events.push_back(tag + ":discard"); };
        s.returnFocus = [&events] { events.push_back("focus back"); };
        return s;
    };
    window.showPreview(showing("a"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.content() != nullptr; }));
    render(*window.content(), QStringLiteral("preview-popup.png"));
    // Every restyle chip is whole inside the popup's card (they wrap, never run off its edge), and
    // all are one size high.
    int chips = 0;
    const QRect card = window.content()->rect() - window.content()->shadowMargins();
    for (auto* chip : window.content()->findChildren<QAbstractButton*>()) {
        if (!chip->accessibleName().startsWith(QStringLiteral("Apply "))) continue;
        ++chips;
        const QRect at(chip->mapTo(window.content(), QPoint()), chip->size());
        EXPECT_TRUE(card.contains(at)) << chip->accessibleName().toStdString();
        EXPECT_EQ(chip->height(), 24) << chip->accessibleName().toStdString();
    }
    EXPECT_EQ(chips, static_cast<int>(vantrel::kRewriteActions.size()));
    EXPECT_TRUE(hasText(*window.content(), QStringLiteral("Vantrel Preview")));
    EXPECT_TRUE(hasText(*window.content(), QStringLiteral("Send the report to finance before noon.")));
    // A dictation pressed for meanwhile records nothing: the popup says which keys it waits for,
    // and that alone answers nothing.
    window.remindChoice();
    EXPECT_TRUE(hasText(*window.content(), QStringLiteral("Not recording: press Return, E or Esc first")));
    render(*window.content(), QStringLiteral("preview-popup-reminder.png"));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(window.didResolve());
    window.pressKey(PreviewKey::returnKey);
    window.pressKey(PreviewKey::returnKey);
    window.pressKey(PreviewKey::escape);
    window.dismiss();
    EXPECT_EQ(events, (std::vector<std::string>{"focus back", "a:paste"}));
    EXPECT_FALSE(window.isVisible());

    // E edits; a new showing discards the one still waiting.
    events.clear();
    window.showPreview(showing("b"));
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return window.content() && window.content()->model().text().size(); }));
    window.pressKey(PreviewKey::e);
    ASSERT_TRUE(window.content()->model().isEditing());
    window.content()->editor()->setPlainText(QStringLiteral("Send the report to finance by noon."));
    render(*window.content(), QStringLiteral("preview-popup-editing.png"));
    window.remindChoice();
    EXPECT_TRUE(hasText(*window.content(),
                        QStringLiteral("Not recording: paste with Ctrl+Return or discard (Esc twice) first")));
    // Escape in the editor leaves it, keeping the words; the showing still waits.
    window.pressKey(PreviewKey::escape);
    EXPECT_FALSE(window.content()->model().isEditing());
    EXPECT_FALSE(window.didResolve());
    EXPECT_TRUE(hasText(*window.content(), QStringLiteral("Send the report to finance by noon.")));
    EXPECT_TRUE(events.empty());
    window.showPreview(showing("c"));
    EXPECT_EQ(events, (std::vector<std::string>{"b:discard"}));
    testing::processEventsUntil([] { return false; }, 50);
    window.content()->model().pressMiddle();  // Edit
    window.content()->editor()->setPlainText(QStringLiteral("Edited."));
    window.content()->model().pressMiddle();  // Done
    EXPECT_EQ(events.back(), "c:edit:Edited.");
}

// The session holding the panels is released at exit, after the application object: closing
// them while the application runs leaves nothing (no window, no running animation) behind.
void quitWithClosedPanelsAlive() {
    static std::shared_ptr<FloatingPanelsSurface> held;  // released at exit, as the session's are
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int argc = 1;
        char name[] = "vantrel-quit-test";
        char* argv[] = {name, nullptr};
        auto app = std::make_unique<QApplication>(argc, argv);
        platform::memory::MemoryPlatform platform;
        AppState state;
        FloatingPanelsSurface::Dependencies d;
        d.appState = &state;
        d.overlay.liveText = [] { return std::string("Listening..."); };
        d.overlay.settings = [] { return AppSettings{}; };
        d.overlay.audioLevel = [] { return 0.5f; };
        held = std::make_shared<FloatingPanelsSurface>(std::move(d));
        held->showRecordingOverlay();
        held->showNotice("Paste Failed", "The text is on the clipboard.");
        testing::processEventsUntil([] { return false; }, 200);  // the overlay animates meanwhile
        held->close();
        if (held->overlay() || held->notice()) std::exit(2);
    }
    std::exit(0);
}

TEST(PanelsAtQuit, PanelsClosedWhileTheApplicationRunsOutliveIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWithClosedPanelsAlive(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantrel::ui::panels
