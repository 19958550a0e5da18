/*
 * These tests drive the settings pages, cards and the home view as live Qt widgets and check three
 * things: what the user sees, what AppState holds, and what AppSettings::load() reads back from
 * storage. Nearly all share the Preferences fixture, which supplies an in-memory platform, a fake
 * local model and a count of settings announcements. Work reaches a page by two routes: posted Qt
 * events, run by settle(), and the platform's own loop, run by platform.loop->runUntilIdle(). A
 * check on the result of such work has to come after the matching call, often both. Rendered pages
 * are also saved as screenshots.
 */
#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "app/ShortcutRecording.h"
#include "dictation/ShortcutService.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedHotKeys.h"
#include "ui/design/QtText.h"
#include "ui/design/ShortcutRecorder.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeButton.h"
#include "ui/settings/LearnedCorrectionsCard.h"
#include "ui/settings/PreferencesAIAndModelView.h"
#include "ui/settings/PreferencesGeneralView.h"
#include "ui/settings/PreferencesHomeView.h"
#include "ui/settings/PreferencesSimplePages.h"
#include "ui/settings/PreferencesStatisticsDashboard.h"

#include "FakeLocalModel.h"
#include "support/KeyboardFocus.h"
#include "support/Mnemonics.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include <QAccessible>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace vantrel::ui::settings {
namespace {

using ::vantrel::testing::screenshotPath;

// Besides writing the screenshot, this leaves the widget shown and laid out at `size`, and later
// checks on widths and positions rely on that. Call it only once the page is in the state the
// picture should record.
void render(QWidget& widget, const QString& name, QSize size = {720, 1000}) {
    widget.resize(size);
    widget.show();
    // Show and layout requests are events, so they run before the image takes the widget's size
    // and content.
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32);
    // DrawChildren alone leaves out the widget's own window background, so the image is filled
    // with the theme's background first. Otherwise the uncovered parts would hold uninitialised
    // pixels.
    image.fill(Theme::background.on(&widget));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(screenshotPath(name));
}

// The control of the row labelled `label`, found by its accessible name.
template <typename T>
T* control(QWidget& root, const QString& label) {
    // Takes the first match in findChildren order, hidden controls included, so a name that occurs
    // twice yields the earlier one. The result is null when nothing matches, hence the ASSERT_TRUE
    // before most uses.
    for (auto* w : root.findChildren<T*>())
        if (w->accessibleName() == label) return w;
    return nullptr;
}

// Our widgets carry no meta-object of their own, so findChildren cannot tell them apart.
template <typename T>
std::vector<T*> widgetsOf(QWidget& root) {
    // Asks for every QWidget and lets dynamic_cast decide, which works from C++ type information
    // instead of Qt's. The result keeps findChildren order, so index 0 is the first one built into
    // the tree. Hidden widgets are included, and callers that care must filter them.
    std::vector<T*> out;
    for (auto* w : root.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

// Runs posted work, old cards' deletion included.
void settle() {
    // processEvents() on its own does not promise to carry out deleteLater() requests made outside
    // a running event loop, so the second call sends those by hand. Without it a replaced card
    // would still be a child of the page, and lookups by name or text could return its old
    // controls.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Compares the whole text, so a part of a sentence does not match. Visibility is judged relative
// to `root`: a label in a hidden row does not count, yet a page that was never shown can still be
// examined.
bool shows(QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&root)) return true;
    return false;
}

// Keeps the corrections in a public vector, so a test can seed it before building a card and read
// it afterwards to see what the card wrote through the port. An unknown id changes nothing in
// setEnabled() or remove().
struct FakeCorrections : CorrectionsPort {
    std::vector<LearnedCorrection> list;
    // Returns a copy, so what a caller holds does not follow later changes to `list`: it has to
    // ask again after each edit.
    std::vector<LearnedCorrection> all() override { return list; }
    void setEnabled(const std::string& id, bool on) override {
        for (auto& c : list)
            if (c.id == id) c.isEnabled = on;
    }
    void remove(const std::string& id) override {
        std::erase_if(list, [&](const LearnedCorrection& c) { return c.id == id; });
    }
    void reset() override { list.clear(); }
};

// Fills only what the rows need and leaves the other fields, such as source, confidence and
// isEnabled, at their defaults. A test that depends on one of those sets it on the list
// afterwards.
LearnedCorrection correction(const char* id, const char* heard, const char* corrected, std::int64_t count) {
    LearnedCorrection c;
    c.id = id;
    c.heard = heard;
    c.corrected = corrected;
    c.count = count;
    return c;
}

// Each test gets its own instance, so settings and counts start afresh. The order of the members
// matters: they are built from top to bottom and destroyed in reverse, and later ones use earlier
// ones.
class Preferences : public ::testing::Test {
protected:
    // SetUp runs after the members are built and before the test body, so widgets belong in the
    // bodies, where the Qt application is already there.
    void SetUp() override { vantrel::testing::qtTestApplication(); }
    // First in, last out: `reg` below asks platform::Platform for the notification centre while it
    // is being initialised, and must be gone before the platform is.
    platform::memory::MemoryPlatform platform;
    AppState state;
    // Counts appSettingsChanged notifications, which lets a test tell a change stored once from
    // one stored twice or not at all. It stands before `reg` because the observer increments it
    // through `this`.
    int announced = 0;
    platform::ObserverRegistration reg{platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::appSettingsChanged),
                                                        [this](const platform::Notification&) { ++announced; })};
    // Shared between the tracker and the test: a test sets `failure` to make the next download
    // fail and reads `downloads` to see how many were asked for.
    std::shared_ptr<testing::FakeLocalModel> model = std::make_shared<testing::FakeLocalModel>();
    // The download tracker belongs to the fixture and not to a page, so a download can outlive the
    // page that started it.
    std::shared_ptr<LocalModelDownloads> downloads = std::make_shared<LocalModelDownloads>(model, state);
};

// Each step makes one change through a control and then checks the running total in `announced`: 1
// after the switch, 2 after the overlay position. A control that stored its value twice, or a page
// that wrote while refreshing itself, would push the total too high.
TEST_F(Preferences, GeneralStoresEachChangeOnceAndHidesDependentRows) {
    PreferencesGeneralView page(state);
    render(page, "preferences-general.png");
    auto* sound = control<QAbstractButton>(page, "Sound feedback");
    auto* style = control<QComboBox>(page, "Feedback style");
    ASSERT_TRUE(sound && style);
    EXPECT_EQ(style->accessibleDescription(), "Choose a start/stop sound profile");
    EXPECT_TRUE(style->isVisibleTo(&page));
    // Sound feedback starts switched on, so a single click turns it off.
    sound->click();
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(state.settings().audioFeedbackEnabled);
    // load() reads the stored document again, which shows that the change was saved and not just
    // held in `state`.
    EXPECT_FALSE(AppSettings::load().audioFeedbackEnabled);
    EXPECT_FALSE(style->isVisibleTo(&page));
    // Hiding the dependent row must not touch its value: the chosen style is still there when
    // sound is switched on again.
    EXPECT_EQ(state.settings().audioFeedbackStyle, AudioFeedbackStyle::classic);

    auto* position = control<QComboBox>(page, "Overlay position");
    ASSERT_TRUE(position);
    // Qt emits activated() for a user's choice and not when code sets the index, so emitting it by
    // hand stands for a pick from the list. The index displayed by the combo box does not move;
    // the handler works from the index it is passed.
    emit position->activated(0);
    EXPECT_EQ(state.settings().overlayPosition, OverlayPosition::top);
    EXPECT_EQ(announced, 2);
    // Recognition here has US English only: that and Auto-detect are the choices, and the row says
    // why there are no others.
    auto* language = control<QComboBox>(page, "Transcription language");
    ASSERT_TRUE(language);
    EXPECT_EQ(language->count(), 2);
    EXPECT_EQ(language->accessibleDescription(),
              "Language used for speech recognition. Only English (US) can be recognised here.");
    // Entry 0 is Auto-detect and entry 1 US English, so index 1 must be stored as the code "en-US"
    // and not as the text on display.
    emit language->activated(1);
    EXPECT_EQ(state.settings().selectedLanguage, "en-US");

    // Check for Updates is the kit's secondary button and asks for the check.
    auto* updates = page.findChild<ThemeButton*>("checkForUpdates");
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->kind(), ThemeButton::Kind::secondary);
    int checks = 0;
    // The registration is declared after `checks`, which its callback captures by reference, so it
    // ends before the counter goes out of scope.
    platform::ObserverRegistration check{
        platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::checkForUpdatesRequested),
                                                        [&](const platform::Notification&) { ++checks; })};
    updates->click();
    EXPECT_EQ(checks, 1);
}

// A document from before (or from another computer) holding UK English: the picker shows it,
// greyed and saying what recognition makes of it, and the page works as ever.
TEST_F(Preferences, AStoredLanguageRecognitionDoesNotFollowStillReads) {
    // Stored before the page is built, because the picker's entries are checked straight after
    // construction.
    state.updateSetting(&AppSettings::selectedLanguage, std::string("en-GB"));
    PreferencesGeneralView page(state);
    auto* language = control<QComboBox>(page, "Transcription language");
    ASSERT_TRUE(language);
    // Three entries: the usual two, then the stored language added at index 2. With a supported
    // language stored there are only two.
    ASSERT_EQ(language->count(), 3);
    EXPECT_EQ(language->currentText(), "English (UK) (recognised as English (US))");
    // A QComboBox uses a QStandardItemModel unless it is given another model. The cast is needed
    // because whether a single entry can be chosen is held by the model's item, not by the combo
    // box.
    auto* items = qobject_cast<QStandardItemModel*>(language->model());
    ASSERT_TRUE(items);
    EXPECT_FALSE(items->item(2)->isEnabled());
    EXPECT_TRUE(items->item(1)->isEnabled());
    render(page, "preferences-general-stored-language.png");
    // The greyed entry must not stop the user leaving it: picking entry 0 replaces "en-GB" with
    // "auto".
    emit language->activated(0);
    EXPECT_EQ(state.settings().selectedLanguage, "auto");
}

// Tab walks the page's controls from the top, the page itself never among them; every control
// draws its focus (switches included, on or off).
TEST_F(Preferences, KeyboardWalksTheGeneralPage) {
    PreferencesGeneralView page(state);
    page.resize(720, 1000);
    // Finds where the walk starts: the first widget in child order that Tab can reach. Scroll
    // areas are passed over because the page itself must not be a stop.
    QWidget* first = nullptr;
    for (auto* w : page.findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollArea*>(w) && !first) first = w;
    ASSERT_TRUE(first);
    // Six Tab presses from the first control give seven names, the starting one included. A
    // control added to or moved within this stretch of the page changes the expected list.
    const QStringList order = vantrel::testing::tabWalk(page, first, 6);
    const QStringList expected = {"Sound feedback",       "Feedback style",        "Auto-correct hesitations",
                                  "Transcription language", "Preview before paste", "Paste method",
                                  "Default refinement tone"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(page.hasFocus());
    for (auto* w : page.findChildren<QWidget*>()) {
        // Hidden and disabled controls cannot take the keyboard focus, so they are not asked to
        // draw it. The checks below cover every remaining control, including those beyond the
        // seven walked above.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&page) || !w->isEnabled()) continue;
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }
}

// Covers the ways into a section: the default, a posted notification, a click on a chip, and an
// accessibility action. After each of them the checked chip, selectedSection() and the page on
// show have to agree.
TEST_F(Preferences, HomeFollowsChipsAndNavigationRequests) {
    PreferencesHomeView home({&state, downloads, {}});
    EXPECT_EQ(home.selectedSection(), PreferencesSection::general);
    EXPECT_TRUE(home.chip(PreferencesSection::general)->isChecked());
    for (const auto& info : kSectionChips) EXPECT_GE(home.chip(info.section)->sizeHint().width(), 80);
    // One row where the page has the room; on an 800-pixel screen's main window (a column of 598)
    // the chips wrap, each at its full size and inside the page's margin, none squeezed.
    auto chipsFit = [&](QSize size, const char* shot) {
        // Rendering comes first because widths and positions are only settled once the view has
        // been laid out at this size. The lambda then returns the number of rows, counted as the
        // distinct y positions of the chips.
        render(home, shot, size);
        QSet<int> rows;
        for (const auto& info : kSectionChips) {
            QAbstractButton* chip = home.chip(info.section);
            // A chip squeezed by the layout would be narrower than its size hint, so equality
            // shows that the chips wrap and do not shrink.
            EXPECT_EQ(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
            // The chip's right edge, in the view's coordinates, must keep 24 pixels clear. For the
            // narrow view that means x is at most 598 - 24 = 574.
            EXPECT_LE(chip->mapTo(&home, QPoint(chip->width(), 0)).x(), size.width() - 24)
                << chip->text().toStdString();
            rows.insert(chip->mapTo(&home, QPoint()).y());
        }
        return rows.size();
    };
    EXPECT_EQ(chipsFit({900, 700}, "preferences-home.png"), 1);
    EXPECT_EQ(chipsFit({598, 700}, "preferences-home-narrow.png"), 2);

    auto& center = platform::Platform::notifications();
    // Only a payload holding a PreferencesSection value navigates. A chip title as a string and an
    // empty payload are both posted here, and the view must stay on the general section.
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), std::string("AI & Model"), {}});
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), {}, {}});
    EXPECT_EQ(home.selectedSection(), PreferencesSection::general);
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), PreferencesSection::aiAndModel, {}});
    EXPECT_EQ(home.selectedSection(), PreferencesSection::aiAndModel);
    EXPECT_EQ(home.page()->objectName(), "PreferencesAIAndModelView");
    // Kept so that the next request, for the section already shown, can be seen to leave the same
    // page object in place. Rebuilding it would lose whatever the user had under way there.
    QWidget* aiPage = home.page();
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), PreferencesSection::aiAndModel, {}});
    EXPECT_EQ(home.page(), aiPage);  // the same section keeps its page

    home.chip(PreferencesSection::shortcuts)->click();
    EXPECT_EQ(home.page()->objectName(), "PreferencesShortcutsView");
    render(home, "preferences-home-shortcuts.png", {900, 700});

    // An assistive technology's press and toggle do what a click does: one chip checked, its page
    // shown; toggling the shown chip keeps it shown.
    auto checkedChips = [&] {
        // isChecked() adds 0 or 1 per chip, so the sum must be exactly 1: neither an old chip left
        // checked nor none at all.
        int n = 0;
        for (const auto& info : kSectionChips) n += home.chip(info.section)->isChecked();
        return n;
    };
    // The first pass goes through the chips with toggle and the second with press. The toggle pass
    // ends on the last section, so the press pass starts with a real change when it goes back to
    // the first.
    for (const QString& action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        for (const auto& info : kSectionChips) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(home.chip(info.section));
            // ASSERT stops the test here, since the next line goes through both pointers.
            ASSERT_TRUE(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(action);
            // A press clicks after a short animation.
            vantrel::testing::processEventsUntil([&] { return home.selectedSection() == info.section; }, 1000);
            SCOPED_TRACE(action.toStdString() + " " + home.chip(info.section)->accessibleName().toStdString());
            EXPECT_EQ(home.selectedSection(), info.section);
            EXPECT_EQ(checkedChips(), 1);
        }
    }
    // An ordinary checkable button would uncheck itself on this toggle and leave a page on show
    // with no chip marked. The shown chip has to remain checked, and remain the only one.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(home.chip(home.selectedSection()));
    shown->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(home.chip(home.selectedSection())->isChecked());
    EXPECT_EQ(checkedChips(), 1);
}

// "AI & Model" on its chip: the ampersand shows, as it is read, and makes no mnemonic (Qt took
// "& " for one, so Alt+Space anywhere in the window opened that page). No control of any page
// takes a key of its own.
TEST_F(Preferences, TheChipsShowAnAmpersandAndNoControlTakesAKey) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    // The scripted keys replace the platform's before the view is built, so whatever the view
    // takes from the services during construction comes from this object.
    platform::Platform::update([&](platform::Services& s) { s.hotKeys = keys; });
    PreferencesHomeView home({&state, downloads, {}});
    home.resize(900, 700);
    vantrel::testing::activate(home);
    QAbstractButton* chip = home.chip(PreferencesSection::aiAndModel);
    // In button text Qt writes a literal ampersand as "&&", so the raw text is passed through
    // labelText() before it is compared with what a reader sees. The accessible name on the next
    // line is compared as it stands.
    EXPECT_EQ(labelText(chip->text()), "AI & Model");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name), "AI & Model");
    // Drawn as read: the title's ink ends within the chip's padding, where "AI && Model" would not.
    const QImage face = chip->grab().toImage();
    // A pixel three in from the right edge at half height serves as the background colour, being
    // beyond the end of the title.
    const QColor fill = face.pixelColor(face.width() - 3, face.height() / 2);
    int inkRight = 0;
    // Looks at the middle third of the height only, where the title runs, and stays clear of the
    // top and bottom edges. inkRight ends as the rightmost column with a pixel unlike the
    // background.
    for (int x = 0; x < face.width() - 3; ++x)
        for (int y = face.height() / 3; y < face.height() * 2 / 3; ++y)
            if (face.pixelColor(x, y) != fill) inkRight = std::max(inkRight, x);
    // A chip with no title drawn would pass the upper limit below, so some ink has to be found
    // first.
    EXPECT_GT(inkRight, 0);
    // The title must stop 16 pixels short of the right edge, with one pixel to spare: in an image
    // 100 pixels wide the last ink may be at column 85 at most.
    EXPECT_LE(inkRight, face.width() - 16 + 1);

    for (const auto& info : kSectionChips) {
        home.chip(info.section)->click();
        // The previous page has to be really gone before the mnemonics are collected, or its
        // controls would be counted along with the new page's.
        settle();
        SCOPED_TRACE(info.title);
        EXPECT_EQ(vantrel::testing::mnemonicsIn(home), QStringList());
        QTest::keyClick(&home, Qt::Key_Space, Qt::AltModifier);
        // A mnemonic presses its button at once and clicks it a moment later.
        for (const auto& other : kSectionChips) EXPECT_FALSE(home.chip(other.section)->isDown()) << other.title;
        // With the chips checked for being held down as well, both halves of a mnemonic are ruled
        // out: the immediate press and the later click that would change the section.
        EXPECT_EQ(home.selectedSection(), info.section);
    }
}

// The recorder has every key while it records, before the window's shortcuts and its focus keys:
// Alt+Space is recorded after another shortcut was chosen, Shift+Tab and a window shortcut too.
TEST_F(Preferences, TheRecorderTakesEveryKeyBeforeTheWindow) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    // Put in place before the view is built, because the test ends by asking `keys` which
    // combinations the page's recordings made active.
    platform::Platform::update([&](platform::Services& s) { s.hotKeys = keys; });
    PreferencesHomeView home({&state, downloads, {}}, PreferencesSection::shortcuts);
    home.resize(900, 700);
    vantrel::testing::activate(home);
    // Counts how often the window's own Ctrl+Alt+E fires. It must stay 0 through the recordings,
    // one of which uses that very combination, and reach 1 afterwards.
    int windowShortcut = 0;
    auto* other = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")), &home);
    QObject::connect(other, &QShortcut::activated, [&] { ++windowShortcut; });
    // Records one combination from start to finish. The recorder is looked up afresh by object
    // name on every call, the action followed by "ShortcutRecorder". If it is not found the lambda
    // returns quietly, and the setting compared after the call then fails the test.
    auto record = [&](std::string_view action, int key, Qt::KeyboardModifiers modifiers) {
        auto* recorder = home.page()->findChild<ShortcutRecorder*>(
            QString::fromUtf8(action.data(), qsizetype(action.size())) + QStringLiteral("ShortcutRecorder"));
        if (!recorder) return;
        recorder->click();
        EXPECT_TRUE(recorder->isRecording());
        // As the keyboard sends it: to the focus, which the window's shortcuts would have taken.
        ASSERT_EQ(QApplication::focusWidget(), recorder);
        // The ASSERT above leaves only this lambda when it fails, so the test body carries on with
        // its next comparison.
        QTest::keyClick(recorder, static_cast<Qt::Key>(key), modifiers);
        EXPECT_FALSE(recorder->isRecording());
        settle();
    };
    record(ShortcutService::kDictate, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // The stored form uses its own names for the modifiers: Ctrl is "control" and Alt is "option",
    // whatever the buttons display.
    EXPECT_EQ(state.settings().transcribeShortcut, "control+option+d");
    record(ShortcutService::kDictate, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(home.selectedSection(), PreferencesSection::shortcuts);
    EXPECT_EQ(state.settings().transcribeShortcut, "option+space");
    // Qt reports Shift+Tab as the separate key Backtab. It must be stored as "tab" with shift, so
    // that it names the key actually pressed.
    record(ShortcutService::kRewrite, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state.settings().rewriteShortcut, "control+shift+tab");
    record(ShortcutService::kRewrite, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state.settings().rewriteShortcut, "control+option+e");
    EXPECT_EQ(windowShortcut, 0);
    // Storing the text is not enough: the combination must also be registered with the hot-key
    // layer. Here 49 with option is the Alt+Space recorded last for dictation.
    const auto active = keys->activeCombinations();
    EXPECT_NE(std::find(active.begin(), active.end(), platform::KeyCombination{49, platform::ModifierFlag::option}),
              active.end());
    // Not recording, the window's shortcut is the window's again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(windowShortcut, 1);
}

// The download's state lives in the tracker, and the page is built anew around it. The test
// follows one download through a rebuild to its end, then a second one that fails.
TEST_F(Preferences, AIAndModelShowsTheTrackersDownloadAcrossRebuilds) {
    // Safe Mode is stored before the page exists, so the page must come up with its provider
    // picker already disabled and the reason visible.
    AppSettings s = state.settings();
    s.safeModeEnabled = true;
    state.setSettings(s);
    auto page = std::make_unique<PreferencesAIAndModelView>(state, downloads);
    render(*page, "preferences-ai-model.png", {720, 1900});
    auto* provider = control<QComboBox>(*page, "Provider");
    ASSERT_TRUE(provider);
    EXPECT_FALSE(provider->isEnabled());
    EXPECT_TRUE(shows(*page, "Safe Mode is on"));

    auto* button = page->findChild<ThemeButton*>("downloadButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind(), ThemeButton::Kind::primary);
    EXPECT_EQ(button->text(), "Download Vantrel AI Pro");
    EXPECT_EQ(button->accessibleDescription(),
              "Downloads the selected local Vantrel AI model for private on-device polishing.");
    button->click();
    // The click makes the page replace its download row, so the old widgets are cleared away
    // before the progress bar is looked for.
    settle();
    EXPECT_TRUE(page->findChild<QProgressBar*>());
    // Leaving and coming back shows the running download.
    page = std::make_unique<PreferencesAIAndModelView>(state, downloads);
    // The new page is built before the assignment destroys the old one, so for a moment both are
    // attached to the same tracker. The download has not ended, because the platform loop has not
    // run since the click.
    EXPECT_TRUE(page->findChild<QProgressBar*>());
    render(*page, "preferences-ai-model-downloading.png", {720, 900});
    // The fake model's answer comes through the platform loop, and settle() then lets the page
    // swap the progress bar for the finished state.
    platform.loop->runUntilIdle();
    settle();
    EXPECT_FALSE(page->findChild<QProgressBar*>());
    EXPECT_TRUE(shows(*page, "Ready"));
    // Coming back to the page must pick up the running download and not ask the model for another.
    EXPECT_EQ(model->downloads.size(), 1u);

    // Set after the first download has succeeded, so it applies only to the next one.
    model->failure = "Downloaded model failed integrity check";
    auto* tier = control<QComboBox>(*page, "Model size");
    ASSERT_TRUE(tier);
    emit tier->activated(0);  // Lite, not on disk: downloadable although Pro is
    settle();
    // Looked up again because the earlier `button` belonged to a page that has since been
    // destroyed.
    auto* again = page->findChild<QAbstractButton*>("downloadButton");
    ASSERT_TRUE(again);
    again->click();
    platform.loop->runUntilIdle();
    settle();
    EXPECT_TRUE(shows(*page, "Downloaded model failed integrity check"));
    render(*page, "preferences-ai-model-error.png", {720, 900});
}

// Takes the text " Acme , Jira,, PRD " through the field: it is split at the commas, each part is
// trimmed and the empty part between the two commas is dropped, leaving three words. The field is
// then rewritten in the tidy form.
TEST_F(Preferences, WordListsAreStoredWhenEditingEnds) {
    PreferencesAIAndModelView page(state, downloads);
    auto* words = control<QLineEdit>(page, "Protected words");
    ASSERT_TRUE(words);
    words->setText(" Acme , Jira,, PRD ");
    // Text that is still being edited is not stored; only editingFinished() does that.
    EXPECT_EQ(announced, 0);
    emit words->editingFinished();
    EXPECT_EQ(state.settings().protectedWords, (std::vector<std::string>{"Acme", "Jira", "PRD"}));
    EXPECT_EQ(words->text(), "Acme, Jira, PRD");
    // Writing the tidy text back into the field must not count as another edit, so the whole
    // exchange announces one change.
    EXPECT_EQ(announced, 1);
}

// A new retention is stored for the next launch, never applied at once, and a reset keeps it as
// it keeps saved texts and modes: the dialog promises the history is not affected.
TEST_F(Preferences, AdvancedRetentionIsStoredAndResetKeepsIt) {
    PreferencesAdvancedView::Hooks hooks;
    // Held by the test as well as by the hooks. All hooks are filled in before the page is built
    // from them.
    auto corrections = std::make_shared<FakeCorrections>();
    corrections->list = {correction("A", "acme corp", "AcmeCorp", 4)};
    hooks.corrections = corrections;
    // A dashboard with no loader has nothing to wait for, so "No stats yet" can be checked below
    // without running the platform loop.
    hooks.statistics = [] { return new PreferencesStatisticsDashboard({}); };
    // Empty until the hook has run, so the ASSERT_TRUE in the loop can tell a reset that never
    // called it from one that passed on the old settings.
    std::optional<AppSettings> beforeReset;
    hooks.afterReset = [&](const AppSettings& before) { beforeReset = before; };
    PreferencesAdvancedView page(state, hooks);
    render(page, "preferences-advanced.png", {720, 1100});
    EXPECT_TRUE(shows(page, "Learned Corrections"));
    EXPECT_TRUE(shows(page, "No stats yet"));
    auto* retention = control<QComboBox>(page, "History retention");
    ASSERT_TRUE(retention);
    EXPECT_EQ(retention->currentText(), "90 days");

    auto* clipboard = control<QComboBox>(page, "Clipboard handling");
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->itemText(0), "Don't modify");
    EXPECT_EQ(clipboard->itemText(2), "Clear before paste");

    // Pairs each picker index with the number of days it stores. 90 days is the value in force at
    // the start, so the order begins elsewhere, and each pick differs from the value stored before
    // it: 90 to -1, to 30, to 90, to 180.
    const std::pair<int, std::optional<std::int64_t>> choices[] = {{3, -1}, {0, 30}, {1, 90}, {2, 180}};
    for (const auto& [index, days] : choices) {
        SCOPED_TRACE(retention->itemText(index).toStdString());
        emit retention->activated(index);
        EXPECT_EQ(state.settings().historyRetentionDays, days);
        // Moves another setting off its default in each round. A reset that did nothing would also
        // keep the retention, and this is what tells the two apart: the position must go back to
        // bottom.
        state.updateSetting(&AppSettings::overlayPosition, OverlayPosition::top);
        // Resets directly, without the dialog, which has a test of its own.
        page.resetAllSettings();
        EXPECT_EQ(state.settings().historyRetentionDays, days);
        EXPECT_EQ(state.settings().overlayPosition, OverlayPosition::bottom);
        ASSERT_TRUE(beforeReset);
        EXPECT_EQ(beforeReset->overlayPosition, OverlayPosition::top);  // the host compares, e.g. to re-register shortcuts
    }
}

// One notch of the wheel while the pointer passes over a picker must not choose anything.
TEST_F(Preferences, PickersTakeTheWheelOnlyWhenFocused) {
    PreferencesAdvancedView page(state, {});
    page.resize(720, 900);
    page.show();
    auto* retention = control<QComboBox>(page, "History retention");
    ASSERT_TRUE(retention);
    // StrongFocus covers Tab and clicks. WheelFocus would let the wheel itself hand the picker the
    // focus, and the rule tested here would then never hold anything back.
    EXPECT_EQ(retention->focusPolicy(), Qt::StrongFocus);
    // Sends one notch downwards, an angle of -120 in Qt's eighths of a degree, straight to the
    // picker. On a combo box that accepts it, this selects the next entry.
    auto turn = [&] {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, retention->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(retention, &wheel);
        settle();
    };
    turn();
    // Without the focus nothing may move: not the entry shown, not the stored days, and no change
    // may be announced.
    EXPECT_EQ(retention->currentText(), "90 days");
    EXPECT_EQ(state.settings().historyRetentionDays, 90);
    EXPECT_EQ(announced, 0);

    // A widget only reports hasFocus() while its window is the active one, so the window is
    // activated before the picker is given the focus.
    QApplication::setActiveWindow(&page);
    retention->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(retention->hasFocus());
    turn();
    // The same notch now moves one entry on, from 90 days to 180 days, and is stored like any
    // other choice.
    EXPECT_EQ(retention->currentText(), "180 days");
    EXPECT_EQ(state.settings().historyRetentionDays, 180);
}

// Checks the default shortcuts as they are read out, the face of a shortcut button, and the smart
// context page with two stored app rules.
TEST_F(Preferences, ShortcutsAndSmartContextPages) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    PreferencesShortcutsView shortcuts(state, ShortcutService::make(keys));
    render(shortcuts, "preferences-shortcuts.png", {720, 400});
    // The accessible name of a recorder is its key combination as displayed, so finding one by
    // that name also checks the default shortcut behind it.
    EXPECT_TRUE(control<ShortcutRecorder>(shortcuts, "Alt + Space"));
    EXPECT_TRUE(control<ShortcutRecorder>(shortcuts, "Esc"));
    EXPECT_TRUE(control<ShortcutRecorder>(shortcuts, "Alt + Shift + Space"));
    // The shortcut buttons are the layout kit's secondary buttons: the control background on a
    // rounded face, no native bevel.
    {
        auto* recorder = control<ShortcutRecorder>(shortcuts, "Esc");
        ASSERT_TRUE(recorder);
        // Samples the button at two places, near the left edge at half height and near the top
        // right corner. Both must have the same flat colour, where a native bevel would shade them
        // differently.
        const QImage face = recorder->grab().toImage();
        EXPECT_EQ(face.pixelColor(6, face.height() / 2).rgb(), Theme::controlBackground.on(recorder).rgb());
        EXPECT_EQ(face.pixelColor(face.width() - 6, 4).rgb(), Theme::controlBackground.on(recorder).rgb());
    }

    AppSettings s = state.settings();
    // One tone and one preview choice, for two different apps, must give the count "2" on the
    // page.
    s.toneByApp["org.mozilla.firefox"] = RefinementTone::casual;
    s.previewByApp["org.gnome.gedit"] = true;
    state.setSettings(s);
    PreferencesSmartContextView smart(state);
    render(smart, "preferences-smart-context.png", {720, 600});
    EXPECT_TRUE(shows(smart, "2"));
    control<QAbstractButton>(smart, "Enable smart context")->click();
    EXPECT_FALSE(state.settings().smartContextEnabled);
}

// Where the window system's key codes cannot be read as the grabs read them (no X display), the
// toolkit's key names decide: the stored form of a pressed combination.
TEST(ShortcutRecorderKeys, StoredFormOfAToolkitKey) {
    using Kind = RecordingStep::Kind;
    // One row per key press. `expected` is filled only for a press that is recorded; a refused
    // press, a modifier on its own (goOn) and Escape (keepOld) give an empty shortcut. In the
    // recorded rows the modifiers come in a fixed order, control, option, shift, command, however
    // they were combined.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Kind kind;
        std::string expected;
    } cases[] = {
        {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, Kind::recorded, "control+option+d"},
        {Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier, Kind::recorded, "option+shift+space"},
        {Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, Kind::recorded, "shift+command+k"},
        {Qt::Key_F5, Qt::NoModifier, Kind::recorded, "f5"},
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, Kind::recorded,
         "control+shift+1"},  // Shift+1 reports "!"
        {Qt::Key_Backspace, Qt::ControlModifier, Kind::recorded, "control+delete"},
        {Qt::Key_Enter, Qt::AltModifier, Kind::recorded, "option+return"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, Kind::recorded, "control+shift+tab"},
        {Qt::Key_Home, Qt::ControlModifier, Kind::refused, ""},                         // no stored name
        {Qt::Key_E, Qt::ControlModifier | Qt::GroupSwitchModifier, Kind::refused, ""},  // AltGr held
        {Qt::Key_Control, Qt::ControlModifier, Kind::goOn, ""},  // a modifier on its own: still recording
        {Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier, Kind::goOn, ""},
        {Qt::Key_AltGr, Qt::ControlModifier, Kind::goOn, ""},
        {Qt::Key_Escape, Qt::NoModifier, Kind::keepOld, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Two steps are tested together: the toolkit's key and modifiers become a pressed key, and
        // the step is decided from that. Ctrl+Shift with the key reported as "!" therefore becomes
        // the digit 1 first and "control+shift+1" after that.
        const auto step = recordingStep(pressedKeyFromToolkit(c.key, c.modifiers), false);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.shortcut, c.expected);
    }
}

// Escape alone is the cancel shortcut's default: its recorder records it (every other recorder
// ends on it), the row says so and how to leave instead while it records, and a click on the page
// leaves the recording with the shortcut kept.
TEST_F(Preferences, TheCancelRecorderRecordsEscapeAndIsLeftByAClickElsewhere) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    auto service = ShortcutService::make(keys);
    // Registered before the page is built, as the page and the test share this one service.
    service->registerAll(state.settings());
    PreferencesShortcutsView page(state, service);
    page.resize(720, 500);
    vantrel::testing::activate(page);
    auto* cancel = page.findChild<ShortcutRecorder*>(QStringLiteral("cancelShortcutRecorder"));
    auto* dictate = page.findChild<ShortcutRecorder*>(QStringLiteral("dictateShortcutRecorder"));
    ASSERT_TRUE(cancel && dictate);
    // Looks for a part of a label's text, unlike shows(), because the sentences on the row vary
    // with the shortcut they mention.
    auto visibleText = [&](const QString& part) {
        for (auto* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page) && label->text().contains(part)) return true;
        return false;
    };
    // A failed ASSERT only leaves the lambda. settle() follows the key so that the row's text is
    // up to date when the test reads it.
    auto record = [&](ShortcutRecorder* recorder, int key, Qt::KeyboardModifiers modifiers) {
        recorder->click();
        ASSERT_TRUE(recorder->isRecording());
        QTest::keyClick(recorder, static_cast<Qt::Key>(key), modifiers);
        settle();
    };

    // Moves the cancel shortcut away from Escape, so that recording Escape next is a real change
    // and not the default left as it was.
    record(cancel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(state.settings().cancelShortcut, "control+q");
    EXPECT_EQ(cancel->text(), "Ctrl + Q");

    cancel->click();
    ASSERT_TRUE(cancel->isRecording());
    // While recording, the row names the shortcut that would be kept, here the Ctrl + Q stored
    // just before.
    EXPECT_TRUE(visibleText(QStringLiteral("Escape on its own is one too. Click elsewhere to keep Ctrl + Q.")));
    render(page, "preferences-shortcuts-recording-cancel.png", {720, 500});
    QTest::keyClick(cancel, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(cancel->isRecording());
    EXPECT_EQ(state.settings().cancelShortcut, "escape");
    // Escape must reach the stored document too, not just the running state.
    EXPECT_EQ(AppSettings::load().cancelShortcut, "escape");
    EXPECT_EQ(cancel->text(), "Esc");
    EXPECT_FALSE(visibleText(QStringLiteral("Click elsewhere")));

    // A click on the page around it: the recording ends, the shortcut and the row as they were.
    cancel->click();
    ASSERT_TRUE(cancel->isRecording());
    // The click goes to the viewport because the page is a scroll area, and its viewport is the
    // widget that receives the mouse there. The point near the corner is meant to miss the
    // recorders.
    QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_FALSE(cancel->isRecording());
    EXPECT_EQ(cancel->text(), "Esc");
    EXPECT_FALSE(visibleText(QStringLiteral("Click elsewhere")));
    EXPECT_EQ(state.settings().cancelShortcut, "escape");

    // The dictate recorder still ends on Escape, which it could never take.
    record(dictate, Qt::Key_Escape, Qt::NoModifier);
    // Back to the ordinary rule: for dictation Escape ends the recording and the default
    // "option+space" stays.
    EXPECT_FALSE(dictate->isRecording());
    EXPECT_EQ(state.settings().transcribeShortcut, "option+space");
    EXPECT_FALSE(visibleText(QStringLiteral("Escape cancels a dictation")));
}

// Keys read as the grabs read them (the window system's key code and state, here a German
// layout's as the hot-key layer would read them): Ctrl+Shift+2 types a quote there but is stored
// as the digit, and AltGr held is said on the row, nothing changed.
TEST_F(Preferences, TheRecorderReadsKeysOnTheLayoutInUse) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    // Key codes and state bits as the reader below takes them apart. 0x5 is 0x4 with 0x1 for
    // shift; 0x84 is 0x4 with 0x80 for AltGr.
    constexpr std::uint32_t kTwoKey = 11, kQKey = 24, kControlShift = 0x5, kControlAltGr = 0x84;
    // Stands in for the hot-key layer's view of the keyboard. Code 11 with state 0x5 gives key 19
    // with control and shift; code 24 with state 0x84 gives key 12 with control and "AltGr" as the
    // other modifier. Control is reported for any state, since both presses below hold it.
    keys->setPressedKeyReader([](std::uint32_t code, std::uint32_t state) -> std::optional<platform::PressedKey> {
        platform::PressedKey pressed;
        if (code == kTwoKey) pressed.keyCode = 19;
        if (code == kQKey) pressed.keyCode = 12;
        pressed.modifiers = platform::ModifierFlag::control | (state & 1 ? platform::ModifierFlag::shift : 0);
        if (state & 0x80) pressed.otherModifier = "AltGr";
        return pressed;
    });
    platform::Platform::update([&](platform::Services& s) { s.hotKeys = keys; });
    auto service = ShortcutService::make(keys);
    service->registerAll(state.settings());
    PreferencesShortcutsView page(state, service);
    page.resize(720, 500);
    vantrel::testing::activate(page);
    auto* rewrite = page.findChild<ShortcutRecorder*>(QStringLiteral("rewriteShortcutRecorder"));
    ASSERT_TRUE(rewrite);
    auto press = [&](int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t code, std::uint32_t nativeState,
                     const QString& typed) {
        rewrite->click();
        ASSERT_TRUE(rewrite->isRecording());
        // Built by hand because the native key code and state have to travel with the event, and
        // QTest::keyClick() takes no such values.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, code, 0, nativeState, typed);
        QApplication::sendEvent(rewrite, &event);
        settle();
        EXPECT_FALSE(rewrite->isRecording());
    };
    // The toolkit says QuoteDbl and the typed text is a quote, so a stored "2" can only have come
    // from the native code by way of the reader.
    press(Qt::Key_QuoteDbl, Qt::ControlModifier | Qt::ShiftModifier, kTwoKey, kControlShift, QStringLiteral("\""));
    EXPECT_EQ(state.settings().rewriteShortcut, "control+shift+2");
    EXPECT_EQ(rewrite->text(), "Ctrl + Shift + 2");
    const auto active = keys->activeCombinations();
    // 19 is the code the reader gave for the key, so the combination registered is the one that
    // was read, with control and shift.
    EXPECT_NE(std::find(active.begin(), active.end(),
                        platform::KeyCombination{19, platform::ModifierFlag::control | platform::ModifierFlag::shift}),
              active.end());

    press(Qt::Key_At, Qt::ControlModifier, kQKey, kControlAltGr, QStringLiteral("@"));
    EXPECT_TRUE(
        shows(page, QStringLiteral("AltGr cannot be part of a shortcut. Use Ctrl, Alt, Shift or Super with the key.")));
    // A refused press leaves the earlier recording in force.
    EXPECT_EQ(state.settings().rewriteShortcut, "control+shift+2");
    render(page, "preferences-shortcuts-altgr.png", {720, 500});
}

// Takes one recorder through the reasons for refusing a combination and then through one that
// works. Settings are written only after the registration has succeeded, so none of the refusals
// may store or announce anything.
TEST_F(Preferences, ShortcutRowsRecordRegisterAndStoreOnlyWhatWorks) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    const platform::KeyCombination altSpace{49, platform::ModifierFlag::option};
    // Marked as held before registerAll(), so the very first registration finds Alt+Space taken
    // and the page opens with the reason on its row.
    keys->holdElsewhere(altSpace, true);
    auto service = ShortcutService::make(keys);
    service->registerAll(state.settings());
    PreferencesShortcutsView page(state, service);
    render(page, "preferences-shortcuts-held.png", {720, 500});
    auto reasonShown = [&](const char* part) {
        for (auto* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page) && label->text().contains(QString::fromUtf8(part))) return true;
        return false;
    };
    EXPECT_TRUE(reasonShown("Alt + Space is taken by your desktop"));

    auto* dictate = page.findChild<ShortcutRecorder*>(QStringLiteral("dictateShortcutRecorder"));
    ASSERT_TRUE(dictate);
    // Here the recording must be over as soon as the key has been handled, with no events run in
    // between, whether the key was accepted or refused.
    auto press = [&](ShortcutRecorder* recorder, int key, Qt::KeyboardModifiers modifiers) {
        recorder->click();
        EXPECT_TRUE(recorder->isRecording());
        QTest::keyClick(recorder, static_cast<Qt::Key>(key), modifiers);
        EXPECT_FALSE(recorder->isRecording());
    };
    press(dictate, Qt::Key_Escape, Qt::NoModifier);  // Escape while recording keeps the old one
    EXPECT_EQ(dictate->text(), "Alt + Space");
    // A plain letter would be taken from every program while registered, so it needs a modifier
    // that does not itself type.
    press(dictate, Qt::Key_D, Qt::NoModifier);
    EXPECT_TRUE(reasonShown("needs Ctrl, Alt or Super"));
    // Alt+Shift+Space is the rewrite shortcut's default, so this is a clash inside the
    // application, found without the desktop being involved.
    press(dictate, Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(reasonShown("already another Vantrel shortcut"));
    // Ctrl+Alt+X passes the rules on its form and fails only at registration, because it is held
    // elsewhere: 7 is the code for X, with control and option.
    keys->holdElsewhere({7, platform::ModifierFlag::control | platform::ModifierFlag::option}, true);
    press(dictate, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(reasonShown("Ctrl + Alt + X is taken by your desktop"));
    EXPECT_EQ(state.settings().transcribeShortcut, "option+space");
    // After the kept shortcut and three refusals there has not been a single settings
    // announcement.
    EXPECT_EQ(announced, 0);

    press(dictate, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(state.settings().transcribeShortcut, "control+option+d");
    EXPECT_EQ(AppSettings::load().transcribeShortcut, "control+option+d");
    EXPECT_EQ(dictate->text(), "Ctrl + Alt + D");
    EXPECT_EQ(dictate->accessibleName(), "Ctrl + Alt + D");  // the keys are what a screen reader reads
    // A success clears the reason left by the last failure, and also the one for Alt+Space, which
    // this row no longer uses.
    EXPECT_FALSE(reasonShown("taken"));
    EXPECT_FALSE(service->heldElsewhere(ShortcutService::kDictate));
    // 2 is the code for D. The new combination must be active at the hot-key layer as well as
    // stored.
    const auto active = keys->activeCombinations();
    EXPECT_NE(std::find(active.begin(), active.end(), platform::KeyCombination{2, platform::ModifierFlag::control |
                                                                                       platform::ModifierFlag::option}),
              active.end());
    render(page, "preferences-shortcuts-recorded.png", {720, 500});
}

// The page is built once; what it shows follows the stored shortcuts and the held state, as an
// import the application noticed and re-registered changes them.
TEST_F(Preferences, ShortcutsPageFollowsAnImportAndAHeldShortcut) {
    auto keys = std::make_shared<platform::memory::ScriptedHotKeys>(platform.loop);
    const platform::KeyCombination altSpace{49, platform::ModifierFlag::option};
    keys->holdElsewhere(altSpace, true);
    auto service = ShortcutService::make(keys);
    // Plays the application's part: whenever the service reports a change, the held flags are
    // copied into the state that the page follows. It is set before registerAll() so that the
    // first result is not missed.
    service->onHeldChanged = [&] {
        state.setHeldDictationShortcut(service->heldElsewhere(ShortcutService::kDictate));
        state.setHeldRewriteShortcut(service->heldElsewhere(ShortcutService::kRewrite));
    };
    service->registerAll(state.settings());
    // Lets the held state reach `state` before the page is built, so that the page opens with the
    // reason already on show.
    platform.loop->runUntilIdle();
    PreferencesShortcutsView page(state, service);
    auto* dictate = page.findChild<ShortcutRecorder*>(QStringLiteral("dictateShortcutRecorder"));
    ASSERT_TRUE(dictate);
    auto reasonShown = [&] {
        for (auto* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page) && label->text().contains(QStringLiteral("is taken by your desktop"))) return true;
        return false;
    };
    EXPECT_TRUE(reasonShown());

    // An import changes the settings from outside the page, so registering again is a separate
    // step: the old combinations are let go, then those now in `state` are registered.
    AppSettings imported = state.settings();
    imported.transcribeShortcut = "control+option+d";
    state.setSettings(imported);
    service->unregisterAll();
    service->registerAll(state.settings());
    platform.loop->runUntilIdle();
    settle();
    // `dictate` is still the recorder found at the start, so the page has updated it in place and
    // not built a new one.
    EXPECT_EQ(dictate->text(), "Ctrl + Alt + D");
    EXPECT_FALSE(reasonShown());

    // Taken by the desktop, then let go: the page says so, then stops saying so.
    keys->holdElsewhere({2, platform::ModifierFlag::control | platform::ModifierFlag::option}, true);
    // The mark on the scripted keys is followed by a new registration, which is where the service
    // finds out that the combination is taken or free again.
    service->unregisterAll();
    service->registerAll(state.settings());
    platform.loop->runUntilIdle();
    EXPECT_TRUE(reasonShown());
    keys->holdElsewhere({2, platform::ModifierFlag::control | platform::ModifierFlag::option}, false);
    service->unregisterAll();
    service->registerAll(state.settings());
    platform.loop->runUntilIdle();
    EXPECT_FALSE(reasonShown());
    EXPECT_EQ(dictate->text(), "Ctrl + Alt + D");

    // A keymap whose layout switch takes Alt+Shift, set while the page is open: the rewrite row
    // names the switch, and stops once the switch is gone.
    const QString taken = QStringLiteral(
        "Alt + Shift + Space is taken by your keyboard's layout switch (Alt + Shift), so it does nothing. Click it to "
        "record another.");
    // Compares the whole sentence, since the row must name the layout switch as the cause and not
    // the desktop.
    auto takenShown = [&] {
        for (auto* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page) && label->text() == taken) return true;
        return false;
    };
    // Unlike a combination held elsewhere, a change of the layout switch needs no new registration
    // here: running the loop is enough for the rewrite row to follow it.
    keys->setLayoutSwitch(platform::ModifierFlag::option | platform::ModifierFlag::shift);
    platform.loop->runUntilIdle();
    EXPECT_TRUE(takenShown());
    render(page, "preferences-shortcuts-layout-switch.png", {720, 500});
    keys->setLayoutSwitch(0);
    platform.loop->runUntilIdle();
    EXPECT_FALSE(takenShown());
}

// The card is given the port and reads its rows from there, so each step checks both the port's
// list and what the card then displays.
TEST_F(Preferences, LearnedCorrectionsCardListsTogglesAndDeletes) {
    auto port = std::make_shared<FakeCorrections>();
    {
        // A card of its own in an inner scope, gone before the list is filled. With nothing to
        // reset, the reset button is left out altogether.
        LearnedCorrectionsCard empty(port);
        EXPECT_TRUE(shows(empty, "No learned corrections yet"));
        EXPECT_FALSE(empty.findChild<QAbstractButton*>("resetCorrections"));
    }
    port->list = {correction("A", "acme corp", "AcmeCorp", 4), correction("B", "jirra", "Jira", 2)};
    // The second entry gets a source and a confidence so that its line can be checked in full:
    // count 2 gives "Seen 2x", historyEdit gives "History" and 0.95 gives "confidence 95%".
    port->list[1].source = CorrectionSource::historyEdit;
    port->list[1].confidence = 0.95;
    LearnedCorrectionsCard card(port);
    render(card, "preferences-learned-corrections.png", {672, 260});
    EXPECT_TRUE(shows(card, "Seen 2x • History • confidence 95%"));
    // Dividers stand between rows, so two corrections have one.
    EXPECT_EQ(widgetsOf<SettingsDivider>(card).size(), 1u);
    auto toggles = widgetsOf<ToggleSwitch>(card);
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0]->accessibleName(), "Enable learned correction");
    toggles[0]->click();
    // The card is made anew after a change, so the pointers in `toggles` must not be used beyond
    // this point.
    settle();
    EXPECT_FALSE(port->list[0].isEnabled);
    ASSERT_EQ(card.corrections().size(), 2u);
    EXPECT_FALSE(card.corrections()[0].isEnabled);

    // control() returns the first delete button, so it is looked up again on each turn: once the
    // first row is gone, what was the second row comes first.
    for (int i = 0; i < 2; ++i) {
        control<QPushButton>(card, "Delete learned correction")->click();
        settle();
    }
    EXPECT_TRUE(port->list.empty());
    EXPECT_TRUE(shows(card, "No learned corrections yet"));
}

// Every switch of the settings pages and of a learned correction does on an assistive
// technology's toggle, and on its press, what a click does: the change is stored. (A learned
// correction's card is made anew on each change: the switch is found again each time.)
TEST_F(Preferences, SwitchesStoreAnAccessibleToggleOrPressAsAClick) {
    auto corrections = std::make_shared<FakeCorrections>();
    corrections->list = {correction("A", "acme corp", "AcmeCorp", 4)};
    PreferencesGeneralView general(state);
    PreferencesAdvancedView advanced(state, {});
    LearnedCorrectionsCard card(corrections);
    // Sums up everything a switch here can change in one string: the stored settings as JSON, then
    // "+" or "-" for the correction. The test need not know which setting belongs to which switch,
    // only that the string changes.
    auto stored = [&] { return AppSettings::load().toJson().dump() + (corrections->list[0].isEnabled ? "+" : "-"); };
    // Switches in hidden rows are left out, as a user could not reach them either.
    auto visibleSwitches = [](QWidget& page) {
        std::vector<ToggleSwitch*> shown;
        for (auto* toggle : widgetsOf<ToggleSwitch>(page))
            if (toggle->isVisibleTo(&page)) shown.push_back(toggle);
        return shown;
    };
    int switches = 0;
    for (QWidget* page :
         {static_cast<QWidget*>(&general), static_cast<QWidget*>(&advanced), static_cast<QWidget*>(&card)}) {
        // Counted once per page, while the list itself is fetched again before every action.
        const std::size_t count = visibleSwitches(*page).size();
        for (std::size_t i = 0; i < count; ++i, ++switches) {
            for (const QString& action :
                 {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
                // Flipping a switch can hide other rows or rebuild the card, so the index is
                // checked again before use. Toggle flips the switch and press flips it back, which
                // leaves the page as it was for the next switch.
                const auto shown = visibleSwitches(*page);
                ASSERT_LT(i, shown.size());
                ToggleSwitch* toggle = shown[i];
                SCOPED_TRACE(vantrel::testing::spokenName(toggle).toStdString() + " " + action.toStdString());
                // Taken immediately before the action, so any difference afterwards comes from
                // this one action.
                const std::string before = stored();
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
                ASSERT_TRUE(accessible && accessible->actionInterface());
                accessible->actionInterface()->doAction(action);
                // A press is Qt's animated click: it lands once its short press has shown.
                EXPECT_TRUE(QTest::qWaitFor([&] { return stored() != before; }));
                settle();
            }
        }
    }
    // Guards against passing with nothing tested: if no switches were found, the loops above would
    // simply not run.
    EXPECT_GE(switches, 4);
}

// Both reset confirmations: Return while the dialog is up answers Cancel and nothing is reset.
TEST_F(Preferences, ResetConfirmationsAnswerReturnWithCancel) {
    auto corrections = std::make_shared<FakeCorrections>();
    corrections->list = {correction("A", "acme corp", "AcmeCorp", 4)};
    LearnedCorrectionsCard card(corrections);
    PreferencesAdvancedView page(state, {});
    // Moved off its default so that an unwanted reset would show: it would go back to bottom.
    state.updateSetting(&AppSettings::overlayPosition, OverlayPosition::top);
    const std::pair<const char*, std::function<void()>> confirmations[] = {
        {"learned corrections", [&] { card.confirmReset(); }},
        {"all settings", [&] { page.confirmReset(); }},
    };
    // confirm() does not return until its dialog is closed, so the key press has to be queued
    // beforehand. `answered` then shows that it really ran inside the dialog's loop.
    for (const auto& [name, confirm] : confirmations) {
        SCOPED_TRACE(name);
        QString defaultTitle;
        bool answered = false;
        // The dialog runs its own loop: look at it and press Return from inside that loop.
        QTimer::singleShot(0, [&] {
            // Hidden boxes are passed over, so one left from the first round cannot be mistaken
            // for the current dialog.
            QMessageBox* box = nullptr;
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box) return;
            if (box->defaultButton()) defaultTitle = box->defaultButton()->text();
            // Return goes to the button that has the focus, or to the dialog itself when none has,
            // as it would from the keyboard.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key_Return);
            answered = true;
        });
        confirm();
        EXPECT_TRUE(answered);
        EXPECT_EQ(defaultTitle, "Cancel");
    }
    // Checked after both dialogs, so neither answer has cleared the corrections or reset the
    // settings.
    EXPECT_EQ(corrections->list.size(), 1u);
    EXPECT_EQ(state.settings().overlayPosition, OverlayPosition::top);
}

// Follows the dashboard from its loading state to its figures, with a loader that counts its calls
// and returns fixed numbers.
TEST_F(Preferences, StatisticsDashboardShowsFiguresWhenTheyArrive) {
    HistoryStatistics stats;
    stats.total = 12;
    stats.lastSevenDays = 5;
    stats.averageDuration = 42.4;
    // 125.5 seconds is two minutes and 5.5 seconds, and must appear as "2m 5s".
    stats.longestDuration = 125.5;
    stats.wordCount = 2440;
    stats.firstDictation = platform::WallTime(std::chrono::seconds(1'770'000'000));
    stats.providerCounts = {{"apple_intelligence", 6}, {"mlx_tamrin", 4}, {"rule_based", 2}};
    // Some of the days are zero on purpose: a day without dictations still takes its place among
    // the seven.
    const std::array<std::int64_t, 7> counts{1, 0, 3, 0, 0, 2, 1};
    // Builds seven consecutive days, each 24 hours after the one before, from day 20,500 to day
    // 20,506 of the clock, and pairs each with its count.
    for (std::size_t i = 0; i < 7; ++i)
        stats.week[i] = {platform::WallTime(std::chrono::hours(24 * (20'500 + static_cast<int>(i)))), counts[i]};
    int calls = 0;
    PreferencesStatisticsDashboard dashboard([&]() -> std::optional<HistoryStatistics> {
        ++calls;
        return stats;
    });
    // Nothing runs on the caller: the loading state shows until the worker's answer lands.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dashboard.state(), PreferencesStatisticsDashboard::State::loading);
    EXPECT_TRUE(shows(dashboard, "Loading statistics…"));
    // Before the answer is in, the dashboard must not claim that there is nothing to show.
    EXPECT_FALSE(shows(dashboard, "No stats yet"));
    render(dashboard, "preferences-statistics-loading.png", {672, 200});
    // Delivers the loader's answer, and settle() then clears away the loading row. The loader must
    // have run just once by then.
    platform.loop->runUntilIdle();
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dashboard.hasFigures());
    EXPECT_TRUE(shows(dashboard, "2m 5s"));
    EXPECT_TRUE(shows(dashboard, "1h 1m"));
    // None of the provider ids given above reads like this, so the dashboard shows a display name
    // and not the raw id.
    EXPECT_TRUE(shows(dashboard, "Vantrel AI"));
    render(dashboard, "preferences-statistics.png", {672, 480});
}

// An empty archive, and one that cannot be read, each have their own state once the answer lands.
TEST_F(Preferences, StatisticsDashboardTellsAnEmptyArchiveFromAnUnreadableOne) {
    // The answer alone separates the two cases: default statistics mean the archive was read and
    // holds nothing, while nullopt means it could not be read. `notShown` is the other case's
    // title, so one message cannot stand in for the other.
    struct Case {
        const char* name;
        std::optional<HistoryStatistics> answer;
        PreferencesStatisticsDashboard::State state;
        const char* title;
        const char* notShown;
    };
    const Case cases[] = {
        {"empty", HistoryStatistics{}, PreferencesStatisticsDashboard::State::empty, "No stats yet", "Statistics are unavailable"},
        {"unreadable", std::nullopt, PreferencesStatisticsDashboard::State::unreadable, "Statistics are unavailable", "No stats yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the case by reference, which is sound because `cases` outlives every dashboard
        // made in the loop.
        PreferencesStatisticsDashboard dashboard([&c] { return c.answer; });
        platform.loop->runUntilIdle();
        settle();
        EXPECT_EQ(dashboard.state(), c.state);
        EXPECT_TRUE(shows(dashboard, c.title));
        EXPECT_FALSE(shows(dashboard, c.notShown));
        EXPECT_FALSE(shows(dashboard, "Loading statistics…"));
        render(dashboard, (std::string("preferences-statistics-") + c.name + ".png").c_str(), {672, 200});
    }
}

// The empty state invites the user with the shortcut they stored, and follows a later change.
TEST_F(Preferences, StatisticsEmptyStateNamesTheStoredShortcut) {
    // Stored before the dashboard exists, so the first sentence it shows must already name this
    // shortcut and not the default.
    state.updateSetting(&AppSettings::transcribeShortcut, std::string("control+option+d"));
    platform.loop->runUntilIdle();
    // The second argument gives the dashboard the state to read the shortcut from; other tests
    // here leave it out. The loader answers with empty statistics, since only the empty state
    // carries the invitation.
    PreferencesStatisticsDashboard dashboard([] { return std::optional(HistoryStatistics{}); }, &state);
    platform.loop->runUntilIdle();
    settle();
    EXPECT_TRUE(shows(dashboard, "Hold Ctrl + Alt + D and dictate a few times to see your activity here."));
    // The change is made while the empty state is on show. The loop and settle() then bring it to
    // the page and remove the old text.
    state.updateSetting(&AppSettings::transcribeShortcut, std::string("shift+f9"));
    platform.loop->runUntilIdle();
    settle();
    EXPECT_TRUE(shows(dashboard, "Hold Shift + F9 and dictate a few times to see your activity here."));
    // The old sentence has to be gone, not merely joined by the new one.
    EXPECT_FALSE(shows(dashboard, "Hold Ctrl + Alt + D and dictate a few times to see your activity here."));
}

}  // namespace
}  // namespace vantrel::ui::settings
