#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "history/HistoryService.h"
#include "platform/HotKeys.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableAccessibility.h"
#include "support/KeyboardFocus.h"
#include "support/Mnemonics.h"
#include "support/QtTestApplication.h"
#include "ui/design/Theme.h"
#include "ui/main/AnimatedWaveform.h"
#include "ui/main/ArchiveContentView.h"
#include "ui/main/ArchiveWidgets.h"
#include "ui/main/DictateContentView.h"
#include "ui/main/MainContentView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

using namespace vantrel;
using namespace vantrel::ui;

namespace {

// Screenshots go to the build folder for a person to look at; they are never committed.
void saveShot(QWidget* w, const char* name) {
    const char* binary = std::getenv("VANTREL_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots" / "main";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(w->grab().save(QString::fromStdString((folder / name).string()))) << name;
}

// Every text the widget tree shows (labels and buttons), for checking key texts.
QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root)) out << l->text();
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(root) && !b->text().isEmpty()) out << b->text();
    return out;
}

// The rows on screen (the classes have no meta-object of their own, so findChildren cannot tell them).
QList<ArchiveEntryRow*> visibleRows(QWidget* page) {
    QList<ArchiveEntryRow*> rows;
    for (auto* b : page->findChildren<QAbstractButton*>())
        if (auto* row = dynamic_cast<ArchiveEntryRow*>(b); row && row->isVisibleTo(page)) rows << row;
    return rows;
}

// Qt's warnings about fonts made with a size of zero or less, while a test runs: a view that builds
// one prints it on each launch and dictation.
QStringList& fontSizeWarnings() {
    static QStringList warnings;
    return warnings;
}
QtMessageHandler previousHandler = nullptr;

void recordFontSizeWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("Point size <= 0")) || message.contains(QStringLiteral("Pixel size <= 0")))
        fontSizeWarnings() << message;
    if (previousHandler) previousHandler(type, context, message);
}

struct MainWindowWidgets : ::testing::Test {
    QApplication& app = vantrel::testing::qtTestApplication();
    void SetUp() override {
        fontSizeWarnings().clear();
        previousHandler = qInstallMessageHandler(recordFontSizeWarnings);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(fontSizeWarnings().isEmpty()) << fontSizeWarnings().join(QLatin1Char('\n')).toStdString();
    }
    platform::memory::MemoryPlatform p;
    AppState state;
    HistoryService history{p.paths->root() / "history.sqlite"};
    bool litePresent = false;
    SystemModelSupport systemModel = SystemModelSupport::unsupported;

    MainWindowWidgets() {
        p.info->memory_ = 16ULL << 30;
        // A desktop with its accessibility service and the switch on.
        platform::Platform::update([](platform::Services& s) {
            s.accessibility = std::make_shared<platform::memory::SettableAccessibility>();
        });
        history.saveEntry("send the quarterly budget review to the client before friday", std::string("Send the quarterly budget review to the client before Friday."), 6.2, std::string("streaming_final"), std::nullopt, std::string("mlx_tamrin"));
        history.saveEntry("remind me to call the dentist tomorrow morning", std::nullopt, 3.4, std::string("streaming_final"), std::nullopt, std::string("rule_based"));
        history.saveEntry("Meeting notes: the release moves to next week because the server migration is late and "
                          "the team wants one more day of testing on the new database before anything ships",
                          std::string("Meeting notes: the release moves to next week because the server migration is late."), 14.0,
                          std::string("file_transcription"), std::nullopt, std::string("apple_intelligence"));
    }

    DictateSources sources() {
        DictateSources s;
        s.systemModel = systemModel;
        s.tierPresent = [this](LocalModelTier t) { return t == LocalModelTier::lite && litePresent; };
        s.modelStatus = [] { return DictateFacts::ModelStatus::sleeping; };
        s.frontmostAppName = [] { return std::optional<std::string>("Text Editor"); };
        s.effectiveTone = [](const AppSettings&) { return RefinementTone::professional; };
        s.checkSystemModel = [](std::function<void(bool)> answer) { answer(false); };
        return s;
    }
    ArchivePageModel::Dependencies archive() {
        ArchivePageModel::Dependencies d;
        d.history = &history;
        d.reader = platform::Platform::makeSerialQueue("com.vantrel.history.page");
        d.copyText = [](const std::string&) { return true; };
        return d;
    }
    MainWindowPages pages() {
        MainWindowPages pages;
        pages.factories[MainSection::dictate] = [this](const MainPageContext& c) -> QWidget* {
            auto* page = new DictateContentView(c.state, sources());
            page->waveform()->setFixedTime(0.75);
            return page;
        };
        pages.factories[MainSection::history] = [this](const MainPageContext& c) -> QWidget* {
            return new ArchiveContentView(c.state, archive());
        };
        return pages;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            p.loop->runUntilIdle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST_F(MainWindowWidgets, FiveSectionsAndEachPageAtTheWindowSize) {
    MainContentView view(state, pages());
    view.resize(1100, 750);
    view.show();
    settle();

    QStringList sections;
    for (int i = 0; i < view.sidebar()->count(); ++i) sections << view.sidebar()->item(i)->text();
    EXPECT_EQ(sections, QStringList({"Dictate", "History", "Saved Text", "Rewrite Modes", "Settings"}));
    EXPECT_EQ(view.sidebar()->currentRow(), 0);

    const QStringList dictate = texts(view.currentPage());
    EXPECT_TRUE(dictate.contains("Hold Alt + Space"));
    EXPECT_TRUE(dictate.contains("Everything is set up and ready to dictate.") ||
                dictate.contains("1 item needs your attention."));
    EXPECT_TRUE(dictate.contains("Vantrel AI Pro not downloaded"));
    EXPECT_TRUE(dictate.contains("Not available here"));
    saveShot(&view, "main-dictate.png");
    {
        // The desktop holds the dictation shortcut: the hero says so, and how to choose another.
        state.setHeldDictationShortcut(HeldShortcut{"option+space"});
        settle();
        const QStringList held = texts(view.currentPage());
        EXPECT_TRUE(held.contains("Alt + Space is not working")) << held.join("|").toStdString();
        EXPECT_FALSE(held.contains("Hold Alt + Space"));
        // The summary, the row and the footer say what the headline says.
        EXPECT_TRUE(held.contains("1 item stops dictation.")) << held.join("|").toStdString();
        EXPECT_TRUE(held.contains("Taken by your desktop"));
        EXPECT_TRUE(held.contains("Cannot dictate"));
        // ("Paste-ready" is what the smart context makes of the output, not a readiness.)
        for (const QString& text : held) {
            if (text != "Paste-ready") {
                EXPECT_FALSE(text.contains("ready", Qt::CaseInsensitive)) << text.toStdString();
            }
        }
        auto* choose = view.currentPage()->findChild<QPushButton*>(QStringLiteral("ChooseShortcutButton"));
        ASSERT_TRUE(choose && choose->isVisibleTo(view.currentPage()));
        saveShot(&view, "main-dictate-shortcut-held.png");
        choose->click();
        settle();
        EXPECT_EQ(view.model().selectedSection(), MainSection::settings);
        view.sidebar()->setCurrentRow(0);
        state.setHeldDictationShortcut(std::nullopt);
        settle();
        EXPECT_TRUE(texts(view.currentPage()).contains("Hold Alt + Space"));
    }
    {
        // The layout switch takes the rewrite chord: a row of its own says so and leads to a new one;
        // dictation itself is still ready.
        namespace flag = platform::ModifierFlag;
        state.setHeldRewriteShortcut(
            HeldShortcut{"option+shift+space", HeldShortcut::Holder::layoutSwitch, flag::option | flag::shift});
        settle();
        const QStringList taken = texts(view.currentPage());
        EXPECT_TRUE(taken.contains("Rewrite Shortcut")) << taken.join("|").toStdString();
        EXPECT_TRUE(taken.contains("Alt + Shift + Space \u2022 Taken by the layout switch"));
        EXPECT_TRUE(taken.contains("Hold Alt + Space"));
        EXPECT_TRUE(taken.contains("Ready"));
        saveShot(&view, "main-dictate-rewrite-taken.png");
        state.setHeldRewriteShortcut(std::nullopt);
        settle();
        EXPECT_FALSE(texts(view.currentPage()).contains("Rewrite Shortcut"));
    }

    const char* shots[] = {"main-dictate.png", "main-history.png", "main-saved-text.png", "main-rewrite-modes.png",
                           "main-settings.png"};
    const char* keyText[] = {"System Status", "No transcriptions yet", "Saved Text", "Rewrite Modes", "Settings"};
    for (int i = 1; i < 5; ++i) {
        view.sidebar()->setCurrentRow(i);
        settle();
        EXPECT_EQ(view.model().selectedSection(), kMainSections[i].section);
        EXPECT_EQ(vantrel::testing::mnemonicsIn(view), QStringList());
        const QStringList shown = texts(view.currentPage());
        if (i == 1) {
            EXPECT_TRUE(shown.contains("Search")) << shown.join("|").toStdString();
            EXPECT_FALSE(shown.contains(keyText[i]));  // three entries are listed
        } else {
            EXPECT_TRUE(shown.contains(keyText[i])) << shown.join("|").toStdString();
        }
        saveShot(&view, shots[i]);
    }
}

TEST_F(MainWindowWidgets, BannerOverThePageAndItsClickLandsOnAIAndModel) {
    MainContentView view(state, pages());
    view.resize(1100, 750);
    view.show();
    settle();
    platform::NotificationCenter::defaultCenter().post(
        platform::Notification{std::string(NotificationName::aiProviderFallback), {}, {{"reason", "vantrel_ai_failed"}}});
    platform::NotificationCenter::defaultCenter().post(
        platform::Notification{std::string(NotificationName::polishProviderAutoMigrated), {}, {{"newProviderId", "mlx_tamrin"}}});
    settle();
    ASSERT_TRUE(view.bannerView()->isVisible());
    EXPECT_EQ(view.bannerView()->message(), "Vantrel AI failed. Using built-in polishing as a fallback.");
    EXPECT_EQ(view.bannerView()->accessibleName(), "AI provider fallback");
    EXPECT_EQ(view.toastView()->message(), "Polish provider upgraded to Vantrel AI.");
    view.model().dismissMigrationToast();
    settle();
    saveShot(&view, "main-banner.png");

    // The banner's text follows the text-size setting while it shows: 14 pt becomes 21 pt.
    const double standard = view.bannerView()->findChild<QLabel*>()->font().pointSizeF();
    state.updateSetting(&AppSettings::fontSizeScale, FontSizeScale::extraLarge);
    settle();
    EXPECT_NEAR(view.bannerView()->findChild<QLabel*>()->font().pointSizeF(), standard * 1.5, 0.01);

    QTest::mouseClick(view.bannerView(), Qt::LeftButton, {}, QPoint(200, 10));
    settle();
    EXPECT_FALSE(view.bannerView()->isVisible());
    EXPECT_EQ(view.model().selectedSection(), MainSection::settings);
    EXPECT_TRUE(texts(view.currentPage()).join("|").contains("Requested page: AI & Model"));
}

// The waveform redraws only while a user can see it: the page shown, its window open, not
// minimised. (Covered by another window is the X server's to tell: bench/app/idle-dictate-page.)
TEST_F(MainWindowWidgets, TheWaveformMovesOnlyWhileItCanBeSeen) {
    MainContentView view(state, pages());
    view.resize(1100, 750);
    view.show();
    settle();
    auto* page = dynamic_cast<DictateContentView*>(view.currentPage());
    ASSERT_TRUE(page);
    AnimatedWaveform* waveform = page->waveform();
    EXPECT_TRUE(waveform->isAnimating());
    view.hide();
    settle();
    EXPECT_FALSE(waveform->isAnimating());
    view.show();
    settle();
    EXPECT_TRUE(waveform->isAnimating());
    view.setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_FALSE(waveform->isAnimating());
    view.setWindowState(Qt::WindowNoState);
    settle();
    EXPECT_TRUE(waveform->isAnimating());
    // Another section: the page goes (or stays hidden), and its waveform with it.
    QPointer<AnimatedWaveform> watched(waveform);
    view.sidebar()->setCurrentRow(1);
    settle();
    EXPECT_TRUE(!watched || !watched->isAnimating());
}

// Another page and back: the Dictate page is made anew, and the new one follows the desktop and
// moves its waveform as the first did. It reads at once when seen again, not an interval later.
TEST_F(MainWindowWidgets, TheDictatePageFollowsTheDesktopAfterAnotherPage) {
    MainContentView view(state, pages());
    view.resize(1100, 750);
    view.show();
    settle();
    const auto interval = platform::Duration(DesktopPermissionsWatch::kInterval);
    for (const MainSection other : {MainSection::history, MainSection::snippets, MainSection::settings}) {
        SCOPED_TRACE(info(other).title);
        view.sidebar()->setCurrentRow(static_cast<int>(other));
        settle();
        view.sidebar()->setCurrentRow(static_cast<int>(MainSection::dictate));
        settle();
        auto* page = dynamic_cast<DictateContentView*>(view.currentPage());
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->waveform()->isAnimating());
        EXPECT_TRUE(texts(page).contains("Ready"));

        p.permissions->audioInput = false;
        p.loop->advance(interval);
        settle();
        QStringList shown = texts(page);
        EXPECT_TRUE(shown.contains("No audio input")) << shown.join("|").toStdString();
        EXPECT_TRUE(shown.contains("Cannot dictate"));
        EXPECT_FALSE(shown.contains("Everything is set up and ready to dictate."));

        p.permissions->audioInput = true;
        p.loop->advance(interval);
        settle();
        shown = texts(page);
        EXPECT_FALSE(shown.contains("No audio input")) << shown.join("|").toStdString();
        EXPECT_TRUE(shown.contains("Ready"));
    }
    // Minimised while the sound server stops, restored: said at once, not an interval later.
    p.permissions->audioInput = false;
    view.setWindowState(Qt::WindowMinimized);
    settle();
    view.setWindowState(Qt::WindowNoState);
    settle();
    EXPECT_TRUE(texts(view.currentPage()).contains("No audio input"));
    p.permissions->audioInput = true;
}

// The desktop's accessibility switch off and no sound server: the rows say so where the
// onboarding would, Grant turns the switch on, and Check Again reads the microphone anew.
TEST_F(MainWindowWidgets, DictatePageTellsTheDesktopsTruth) {
    auto accessibility = std::make_shared<platform::memory::SettableAccessibility>();
    accessibility->setAssistiveTechnologies(false);
    platform::Platform::update([&](platform::Services& s) { s.accessibility = accessibility; });
    p.permissions->audioInput = false;
    DictateContentView page(state, sources());
    page.waveform()->setFixedTime(1.2);
    page.resize(900, 1300);
    page.show();
    settle();
    QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("Off")) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains("No audio input"));
    EXPECT_TRUE(shown.contains("1 item stops dictation."));
    EXPECT_TRUE(shown.contains("Cannot dictate"));
    EXPECT_EQ(shown.count("Granted"), 1) << "only speech recognition is granted";
    saveShot(&page, "dictate-accessibility-off-no-audio.png");

    // Each press redraws the rows: a button is looked up anew every time.
    auto press = [&](const QString& name) {
        for (auto* b : page.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisible()) return b->click(), true;
        return false;
    };
    ASSERT_TRUE(press("Grant Accessibility"));
    settle();
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), true);
    p.permissions->audioInput = true;
    ASSERT_TRUE(press("Check Again Microphone"));
    settle();
    shown = texts(&page);
    EXPECT_EQ(shown.count("Granted"), 3) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains("Ready"));
    EXPECT_FALSE(shown.contains("Cannot dictate"));
    platform::Platform::update([](platform::Services& s) { s.accessibility = nullptr; });
}

// With the page open, the sound server stops and the switch is turned off elsewhere: within a
// read or two the rows, the summary and the footer say so; no row says "Granted" that is not so.
// Grant redraws the rows without the page running off to its end.
TEST_F(MainWindowWidgets, DictatePageFollowsTheDesktopWhileOpen) {
    auto accessibility = std::make_shared<platform::memory::SettableAccessibility>();
    platform::Platform::update([&](platform::Services& s) { s.accessibility = accessibility; });
    DictateContentView page(state, sources());
    page.waveform()->setFixedTime(1.2);
    page.resize(900, 700);
    page.show();
    settle();
    EXPECT_EQ(texts(&page).count("Granted"), 3) << texts(&page).join("|").toStdString();
    saveShot(&page, "dictate-before-the-sound-server-stops.png");

    p.permissions->audioInput = false;
    accessibility->setAssistiveTechnologies(false);
    p.loop->advance(platform::Duration(DesktopPermissionsWatch::kInterval));
    settle();
    QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("No audio input")) << shown.join("|").toStdString();
    EXPECT_TRUE(shown.contains("Off"));
    EXPECT_EQ(shown.count("Granted"), 1) << "speech recognition alone";
    EXPECT_TRUE(shown.contains("1 item stops dictation."));
    EXPECT_TRUE(shown.contains("Cannot dictate"));

    auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QAbstractButton* grant = nullptr;
    for (auto* b : page.findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Grant Accessibility") grant = b;
    ASSERT_NE(grant, nullptr);
    scroll->ensureWidgetVisible(grant);
    const int scrolled = scroll->verticalScrollBar()->value();
    grant->setFocus();
    grant->click();
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << "the page ran off when its button went";
    const QWidget* focused = page.focusWidget();
    EXPECT_TRUE(!focused || focused->accessibleName() != "Settings") << "the focus went to the footer";
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), true);
    EXPECT_EQ(texts(&page).count("Granted"), 2);
    saveShot(&page, "dictate-after-the-sound-server-stopped.png");

    // Hidden (another section chosen, the window minimised): no more reads.
    page.hide();
    p.permissions->audioInput = true;
    p.loop->advance(platform::Duration(DesktopPermissionsWatch::kInterval * 3));
    settle();
    EXPECT_TRUE(texts(&page).contains("No audio input"));
    platform::Platform::update([](platform::Services& s) { s.accessibility = nullptr; });
}

TEST_F(MainWindowWidgets, DictatePageWithBothAIBanners) {
    systemModel = SystemModelSupport::supported;
    p.permissions->microphone = platform::PermissionStatus::Denied;
    DictateContentView page(state, sources());
    page.waveform()->setFixedTime(1.2);
    page.resize(900, 1300);
    page.show();
    settle();
    const QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("1 permission required to dictate."));
    EXPECT_TRUE(shown.contains("Enable the System Language Model"));
    EXPECT_TRUE(shown.contains("Vantrel AI"));
    EXPECT_TRUE(shown.contains("Paste-ready"));
    EXPECT_TRUE(shown.contains("Text Editor"));
    QStringList grants;
    for (auto* b : page.findChildren<QAbstractButton*>()) grants << b->accessibleName();
    EXPECT_TRUE(grants.contains("Grant Microphone"));
    EXPECT_TRUE(grants.contains("Settings"));
    saveShot(&page, "dictate-banners.png");

    // Granting answers at once here: the row turns green and the summary moves on.
    p.permissions->microphone = platform::PermissionStatus::NotDetermined;
    for (auto* b : page.findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Grant Microphone") b->click();
    settle();
    // What is left is the system model row, marked; Vantrel AI, not chosen, is an offer.
    EXPECT_TRUE(texts(&page).contains("1 item needs your attention."));
}

// Every control of the Dictate and History pages and of an entry's sheet that takes the focus
// draws it, the sidebar's current section included; no scroll area is a stop of its own.
TEST_F(MainWindowWidgets, EveryFocusableControlShowsItsFocus) {
    MainContentView view(state, pages());
    view.resize(1100, 750);
    vantrel::testing::activate(view);
    settle();
    auto sweep = [](QWidget* root) {
        int checked = 0;
        for (auto* w : root->findChildren<QWidget*>()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(root) || !w->isEnabled()) continue;
            EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
            if (qobject_cast<QLineEdit*>(w)) continue;  // a caret and the field's frame show it
            EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
            ++checked;
        }
        return checked;
    };
    EXPECT_GT(sweep(&view), 3);
    view.sidebar()->setCurrentRow(1);
    settle();
    auto* history = dynamic_cast<ArchiveContentView*>(view.currentPage());
    ASSERT_TRUE(history);
    EXPECT_GT(sweep(history), 3);
    auto rows = visibleRows(history);
    ASSERT_FALSE(rows.empty());
    rows[0]->click();
    settle();
    ASSERT_TRUE(history->sheet());
    vantrel::testing::activate(*history->sheet());
    EXPECT_GT(sweep(history->sheet()), 1);
}

TEST_F(MainWindowWidgets, HistoryPageSearchSheetAndCorrection) {
    ArchiveContentView page(state, archive());
    page.resize(900, 750);
    page.show();
    settle();
    auto rows = visibleRows(&page);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->accessibleDescription(), "Opens the full transcription details");
    saveShot(&page, "history.png");

    page.searchField()->setText("dentist");
    settle();
    rows = visibleRows(&page);
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    settle();
    ASSERT_TRUE(page.sheet());
    EXPECT_EQ(page.sheet()->width(), 560);
    QStringList sheetTexts = texts(page.sheet());
    EXPECT_TRUE(sheetTexts.contains("Text"));
    EXPECT_TRUE(sheetTexts.contains("Built-in polishing"));
    EXPECT_TRUE(sheetTexts.contains("3.4s"));
    saveShot(page.sheet(), "history-sheet.png");

    // Correct it through the sheet's own buttons.
    for (auto* b : page.sheet()->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Correct transcript") b->click();
    settle();
    auto* editor = page.sheet()->findChild<QTextEdit*>();
    ASSERT_TRUE(editor);
    editor->setPlainText("remind me to call the dentist on Tuesday");
    saveShot(page.sheet(), "history-sheet-correcting.png");
    for (auto* b : page.sheet()->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Save correction" && b->isVisible()) b->click();
    settle();
    EXPECT_EQ(page.model().toast()->message, "Correction saved");
    EXPECT_EQ(page.sheet()->entry().originalText, "remind me to call the dentist on Tuesday");
    saveShot(&page, "history-toast.png");
}

// An assistive technology's press or toggle on a History filter chip does what a click does: the
// list filtered and that chip alone checked in its row; toggling the chosen chip off leaves it on.
TEST_F(MainWindowWidgets, HistoryFilterChipsFollowAnAccessiblePressOrToggle) {
    ArchiveContentView page(state, archive());
    page.resize(900, 750);
    page.show();
    settle();
    auto chip = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : page.findChildren<QAbstractButton*>())
            if (dynamic_cast<FilterChip*>(b) && b->isVisibleTo(&page) && b->accessibleName() == name) return b;
        return nullptr;
    };
    struct Step {
        const char* chip;
        QString action;
        int rows;
        QStringList checked;  // the chips checked afterwards, dates then providers
    };
    const Step steps[] = {
        {"Built-in polishing", QAccessibleActionInterface::toggleAction(), 1, {"All", "Built-in polishing"}},
        {"Built-in polishing", QAccessibleActionInterface::toggleAction(), 1, {"All", "Built-in polishing"}},
        {"Any provider", QAccessibleActionInterface::pressAction(), 3, {"All", "Any provider"}},
        {"Today", QAccessibleActionInterface::toggleAction(), 3, {"Today", "Any provider"}},
        {"All", QAccessibleActionInterface::pressAction(), 3, {"All", "Any provider"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.chip) + " " + step.action.toStdString());
        QAbstractButton* target = chip(QString::fromLatin1(step.chip));
        ASSERT_TRUE(target);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(step.action);
        // A press is Qt's animated click: the click comes when its short press has shown. The wait
        // only gives it that time; what it must have done is checked below, once the page settled.
        static_cast<void>(QTest::qWaitFor([&] {
            const QAbstractButton* date = chip(step.checked[0]);
            return visibleRows(&page).size() == step.rows && date && date->isChecked();
        }));
        settle();
        EXPECT_EQ(visibleRows(&page).size(), step.rows);
        QStringList checked;
        for (auto* b : page.findChildren<QAbstractButton*>())
            if (dynamic_cast<FilterChip*>(b) && b->isVisibleTo(&page) && b->isChecked()) checked << b->accessibleName();
        EXPECT_EQ(checked, step.checked);
    }
}

// The keyboard on History: the rows are made anew whenever the page changes (a toast, a status),
// and the focus stays on the entry it was on, so Return opens that entry and no other; Escape on
// the sheet gives the focus back to the row it was opened from.
TEST_F(MainWindowWidgets, HistoryRowsKeepTheKeyboardAcrossRebuildsAndTheSheet) {
    ArchiveContentView page(state, archive());
    page.resize(900, 750);
    vantrel::testing::activate(page);
    settle();
    auto rows = visibleRows(&page);
    ASSERT_GE(rows.size(), 2);
    const HistoryEntry first = rows[0]->entry();
    const HistoryEntry second = rows[1]->entry();
    const auto firstId = first.id;
    const auto secondId = second.id;
    rows[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(rows[0]->hasFocus());
    saveShot(&page, "history-focused-row.png");
    {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(Theme::qtPalette(Theme::Appearance::dark));
        ArchiveContentView dark(state, archive());
        dark.resize(900, 750);
        vantrel::testing::activate(dark);
        settle();
        auto darkRows = visibleRows(&dark);
        ASSERT_FALSE(darkRows.empty());
        darkRows[0]->setFocus(Qt::TabFocusReason);
        saveShot(&dark, "history-focused-row-dark.png");
        QApplication::setPalette(before);
        vantrel::testing::activate(page);
        rows[0]->setFocus(Qt::TabFocusReason);
    }

    auto focusedEntry = [] {
        auto* row = dynamic_cast<ArchiveEntryRow*>(QApplication::focusWidget());
        return row ? std::optional(row->entry().id) : std::nullopt;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a toast rebuilds the rows", [&] { page.model().copyEntry(second); }},
        {"another toast", [&] { page.model().copyEntry(first); }},
    };
    for (const auto& step : steps) {
        step.change();
        settle();
        EXPECT_EQ(focusedEntry(), firstId) << step.name;
    }
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(page.sheet());
    EXPECT_EQ(page.sheet()->entry().id, firstId) << "Return opens the focused entry, not " << secondId;

    vantrel::testing::activate(*page.sheet());
    QTest::keyClick(page.sheet(), Qt::Key_Escape);
    QApplication::setActiveWindow(&page);  // the window manager's part when the sheet goes
    settle();
    EXPECT_FALSE(page.sheet() && page.sheet()->isVisible());
    EXPECT_EQ(focusedEntry(), firstId) << "back on the row the sheet came from";
}

// The main window on an 800x600 screen is 798 pixels wide: every text and button of the Dictate
// and History pages lies inside the page's column, short of its right edge by the page's margin,
// with the most the Dictate page shows at once (both AI banners, the shortcut held, the rewrite
// chord taken, a permission missing, every text size).
TEST_F(MainWindowWidgets, EveryPageFitsTheWindowOfAn800PixelScreen) {
    systemModel = SystemModelSupport::supported;
    p.permissions->microphone = platform::PermissionStatus::Denied;
    state.setHeldDictationShortcut(HeldShortcut{"control+option+d"});
    namespace flag = platform::ModifierFlag;
    state.setHeldRewriteShortcut(
        HeldShortcut{"option+shift+space", HeldShortcut::Holder::layoutSwitch, flag::option | flag::shift});
    MainContentView view(state, pages());
    view.resize(798, 535);
    view.show();
    auto outsideTheColumn = [&](const char* page) {
        QStringList cut;
        const auto* scroll = view.currentPage()->findChild<QScrollArea*>();
        if (!scroll) return QStringList{QStringLiteral("no scroll area")};
        const QRect column = scroll->viewport()->rect().adjusted(0, 0, -16, 0);
        QList<QWidget*> shown;
        for (auto* l : view.currentPage()->findChildren<QLabel*>()) shown << l;
        for (auto* b : view.currentPage()->findChildren<QAbstractButton*>()) shown << b;
        for (QWidget* w : shown) {
            if (!w->isVisibleTo(view.currentPage()) || !scroll->widget()->isAncestorOf(w)) continue;
            const QRect r(w->mapTo(scroll->viewport(), QPoint()), w->size());
            const auto* label = qobject_cast<QLabel*>(w);
            if (r.right() > column.right())
                cut << QStringLiteral("%1 [%2] ends at %3 of %4")
                           .arg(page, label ? label->text() : w->accessibleName())
                           .arg(r.right())
                           .arg(scroll->viewport()->width());
        }
        return cut;
    };
    for (const FontSizeScale scale : {FontSizeScale::standard, FontSizeScale::extraLarge}) {
        state.updateSetting(&AppSettings::fontSizeScale, scale);
        view.sidebar()->setCurrentRow(1);
        settle();
        view.sidebar()->setCurrentRow(0);
        settle();
        EXPECT_TRUE(texts(view.currentPage()).contains("Enable the System Language Model"));
        const QStringList cut = outsideTheColumn("Dictate");
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        saveShot(&view, scale == FontSizeScale::standard ? "main-dictate-800.png" : "main-dictate-800-extra-large.png");
    }
    view.sidebar()->setCurrentRow(1);
    settle();
    const QStringList cut = outsideTheColumn("History");
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    saveShot(&view, "main-history-800.png");
}

}  // namespace
