/*
 * Drives the saved-text page and its editor sheet as a user would, by mouse, keyboard and
 * accessibility actions, and checks both the widgets and the stored list. The fixture joins an
 * in-memory platform, a fake store and a real service, and hands them to the page through
 * callbacks. A change usually goes from a widget to the model, through the service into the store,
 * and back to the page's rows. Tests that alter the store or a setting directly must do so before
 * the page or sheet is built, or reload the model afterwards. One test uses the application's
 * shared state instead.
 */
#include "../../snippets/service/LibraryStoreFake.h"

#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"
#include "snippets/DefaultLibrary.h"
#include "snippets/SnippetPlaceholders.h"
#include "snippets/service/SnippetService.h"
#include "ui/library/LibraryControls.h"
#include "ui/library/SavedTextPage.h"
#include "ui/library/SavedTextRowList.h"
#include "ui/library/SnippetEditSheet.h"

#include "support/KeyboardFocus.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <QAccessible>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace vantrel::ui::library {
namespace {

using vantrel::library::ExternalApp;
using vantrel::library::SavedTextPageModel;
using vantrel::library::SnippetEditModel;
using vantrel::testing::MemoryLibraryStore;

using ::vantrel::testing::screenshotPath;

// An assertion in a helper ends only the helper. If saving fails, the test is marked as failed but
// its body goes on after the call.
void saveShot(QWidget& widget, const QString& name) {
    QApplication::processEvents();  // children added to a shown widget appear on the next turn
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    ASSERT_TRUE(image.save(screenshotPath(name)));
}

// Returns the first match in Qt's child order, or null if there is none. Hidden widgets are found
// too, and where several rows share a name, such as the copy button's, the caller gets just one of
// them.
template <typename T>
T* findNamed(QWidget& root, const QString& accessibleName) {
    for (auto* w : root.findChildren<T*>())
        if (w->accessibleName() == accessibleName) return w;
    return nullptr;
}

// The rows the page shows, top to bottom.
std::vector<QWidget*> shownRows(QWidget& page) {
    auto rows = page.findChildren<QWidget*>(QStringLiteral("SnippetRow"));
    std::vector<QWidget*> out(rows.begin(), rows.end());
    // findChildren gives the order of the object tree, which need not be the order on screen. The
    // positions are mapped to the page because a widget's own y counts from its parent.
    std::sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) { return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y(); });
    return out;
}

// Looks for a label whose whole text is equal, so a shortened or merely similar text does not
// count.
bool rowShowsText(QWidget& row, const std::string& text) {
    for (auto* label : row.findChildren<QLabel*>())
        if (label->text().toStdString() == text) return true;
    return false;
}

// The callbacks handed to pages and models capture this fixture and point to its members. A page
// must therefore go before the fixture does, which holds because each test keeps its page in a
// local variable.
struct LibraryWidgets : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    // Declared before the service, which is built from it. Both share the one store, so a test can
    // look at snippetList to see what the service wrote.
    std::shared_ptr<MemoryLibraryStore> store = std::make_shared<MemoryLibraryStore>();
    SnippetService service{{store, nullptr, {}}};
    std::vector<AlertDescriptor> alerts;
    // What the editor is told was the last external application. It stays empty unless a test
    // fills it.
    ExternalApp remembered;
    // The page reads this through a callback, so a new value has no effect on the widgets until
    // the page asks again.
    FontSizeScale scale = FontSizeScale::standard;
    std::string dictationShortcut = "option+space";

    void SetUp() override {
        vantrel::testing::qtTestApplication();
        // A fixed start time keeps date placeholders and last-use stamps the same on every run.
        platform.clock->setWallStart(std::chrono::sys_days{std::chrono::year{2026} / 3 / 5});
    }

    // Builds a function that fills in placeholders under a fixed locale and time zone. The flag
    // decides whether the clipboard is resolved too: the page's display passes false, while
    // copying and the editor's preview pass true.
    std::function<std::string(const std::string&)> resolver(bool clipboard) {
        return [this, clipboard](const std::string& content) {
            PlaceholderEnvironment e;
            e.clock = platform.clock.get();
            // A made-up text stands in for the clipboard, so the result does not depend on what
            // the desktop holds.
            e.clipboardText = [] { return std::optional<std::string>("secret"); };
            e.localeId = "en_US";
            e.timeZoneId = "UTC";
            e.resolveClipboard = clipboard;
            return resolveSnippetPlaceholders(content, e);
        };
    }

    SnippetEditModel::Dependencies editDeps() {
        SnippetEditModel::Dependencies d;
        // The lambda returns the list by value, so the editor works on a copy taken at the moment
        // of the call.
        d.storedSnippets = [this] { return store->snippetList; };
        d.refreshExternalApp = [this] { return remembered; };
        d.frontmostApp = [] { return ExternalApp{}; };
        d.resolvePreview = resolver(true);
        return d;
    }

    std::unique_ptr<SavedTextPage> page() {
        SavedTextPageModel::Dependencies d;
        // The page's model gets a plain pointer, and the service stays owned by the fixture.
        d.service = &service;
        d.storedSnippets = [this] { return store->snippetList; };
        d.resolveForDisplay = resolver(false);
        d.resolveForCopy = resolver(true);
        // Reports success without touching the desktop's clipboard, so that a click on Copy takes
        // the successful path.
        d.copyToPasteboard = [](const std::string&) { return true; };
        // Alerts are collected instead of shown. A test confirms one by performing its primary
        // action.
        d.presentAlert = [this](AlertDescriptor a) { alerts.push_back(std::move(a)); };
        d.localeId = "en_US";
        SavedTextPage::Options options;
        options.fontSizeScale = [this] { return scale; };
        options.dictationShortcut = [this] { return dictationShortcut; };
        // An empty optional opens the editor for a new text, and a snippet opens it for that text.
        options.makeEditModel = [this](std::optional<Snippet> s) {
            return std::make_unique<SnippetEditModel>(std::move(s), editDeps());
        };
        auto p = std::make_unique<SavedTextPage>(std::make_unique<SavedTextPageModel>(std::move(d)), std::move(options));
        p->resize(900, 750);
        return p;
    }

    // Gives three of the defaults a state of their own, so that the page has an application limit,
    // a switched-off text and a recent use to show. The store is changed behind the service's
    // back, so this must run before the page is built.
    void installDefaults() {
        service.installDefaultSnippets();
        store->snippetList[0].enabledAppBundleIDs = std::vector<std::string>{"org.gnome.gedit"};
        store->snippetList[1].isEnabled = false;
        store->snippetList[2].lastUsed = platform.clock->wallNow();
    }
};

TEST_F(LibraryWidgets, PageWithTheDefaultLibrary) {
    installDefaults();
    auto p = page();
    p->show();
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SnippetRow")).size(), 8);
    // Dividers stand between rows, so eight rows have seven.
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SettingsDivider")).size(), 7);
    ASSERT_TRUE(findNamed<QAbstractButton>(*p, QStringLiteral("New Saved Text")));
    EXPECT_EQ(findNamed<QAbstractButton>(*p, QStringLiteral("New Saved Text"))->toolTip(),
              QStringLiteral("Create a new voice-triggered saved text"));
    // This is the switch of the second default text, the one installDefaults turned off, hence
    // unchecked.
    auto* signatureSwitch = findNamed<QAbstractButton>(*p, QStringLiteral("Enable Bug Report"));
    ASSERT_TRUE(signatureSwitch);
    EXPECT_FALSE(signatureSwitch->isChecked());
    auto* codeChip = findNamed<QAbstractButton>(*p, QStringLiteral("Code category filter"));
    ASSERT_TRUE(codeChip);
    EXPECT_EQ(codeChip->accessibleDescription(), QStringLiteral("Filters saved text by category"));
    EXPECT_TRUE(findNamed<QAbstractButton>(*p, QStringLiteral("Sort by Recent"))->isChecked());
    saveShot(*p, QStringLiteral("saved-text-page.png"));

    // The switch flips through the service, and a copy shows the toast.
    QTest::mouseClick(signatureSwitch, Qt::LeftButton);
    EXPECT_TRUE(store->snippetList[1].isEnabled);
    // An assistive technology's toggle on the switch asks the service as a click does.
    {
        // Looked up again because flipping a switch rebuilds its row, and the pointer from before
        // the click may no longer be valid.
        auto* again = findNamed<QAbstractButton>(*p, QStringLiteral("Enable Bug Report"));
        ASSERT_TRUE(again);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(again);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
        EXPECT_FALSE(store->snippetList[1].isEnabled);
        // The action has just rebuilt the row once more, so the interface is fetched anew. The
        // value has gone from false to true by the click, to false by the first action, and
        // returns to true here.
        accessible =
            QAccessible::queryAccessibleInterface(findNamed<QAbstractButton>(*p, QStringLiteral("Enable Bug Report")));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
        EXPECT_TRUE(store->snippetList[1].isEnabled);
    }
    QTest::mouseClick(findNamed<QAbstractButton>(*p, QStringLiteral("Copy resolved content")), Qt::LeftButton);
    // The model's flag is set at once, while the toast moves in over time. That is why the visible
    // state is checked only after it has settled.
    EXPECT_TRUE(p->model().showCopiedToast());
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return p->toastSettled(); }));
    EXPECT_TRUE(p->toastVisible());
    saveShot(*p, QStringLiteral("saved-text-page-copied.png"));
    // 1.6 s later the toast leaves.
    platform.loop->advance(platform::Duration(SavedTextPageModel::kToastSeconds));
    EXPECT_FALSE(p->model().showCopiedToast());
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return p->toastSettled(); }));
    EXPECT_FALSE(p->toastVisible());

    // One of the eight default texts is in this category.
    QTest::mouseClick(codeChip, Qt::LeftButton);
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SnippetRow")).size(), 1);
    // An assistive technology's toggle on a chip does what a click does: one chip checked, the
    // filter and the sort applied.
    auto toggle = [](QAbstractButton* chip) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chip);
        // In a lambda this assertion leaves only the lambda, so the counts checked after the call
        // still run.
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
    };
    auto* allChip = findNamed<QAbstractButton>(*p, QStringLiteral("All category filter"));
    ASSERT_TRUE(allChip);
    toggle(allChip);
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SnippetRow")).size(), 8);
    // Filtering replaces the rows but keeps the chips, so this pointer is still good after the
    // toggle.
    EXPECT_TRUE(allChip->isChecked());
    EXPECT_FALSE(findNamed<QAbstractButton>(*p, QStringLiteral("Code category filter"))->isChecked());
    toggle(findNamed<QAbstractButton>(*p, QStringLiteral("Code category filter")));
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SnippetRow")).size(), 1);
    EXPECT_FALSE(findNamed<QAbstractButton>(*p, QStringLiteral("All category filter"))->isChecked());
    p->findChild<QLineEdit*>()->setText(QStringLiteral("nothing like this"));
    QApplication::processEvents();
    saveShot(*p, QStringLiteral("saved-text-page-no-match.png"));
}

// A library longer than a screenful: the page shows the first rows at once and fills in the rest
// over the next turns; then each change rebuilds only the rows whose content it changed, and every
// row, kept or rebuilt, shows its own text in the model's order.
TEST_F(LibraryWidgets, AChangeRebuildsOnlyTheRowsItTouches) {
    constexpr int kTexts = 80;
    for (int i = 0; i < kTexts; ++i) {
        Snippet s;
        s.id = "id-" + std::to_string(i);
        // 37 and 80 have no common factor, so the titles are all different and run from 1000 to
        // 1079: i = 1 gives 1037, i = 2 gives 1074, i = 3 gives 1031. With four digits throughout,
        // alphabetical order equals numerical order.
        s.title = "Text " + std::to_string(1000 + (i * 37) % kTexts);  // an alphabetical order unlike the list's
        s.cue = "cue number " + std::to_string(i);
        s.content = "Content " + std::to_string(i);
        store->snippetList.push_back(s);
    }
    auto p = page();
    p->show();
    // Checked before any events are run, so only the first batch can be there.
    EXPECT_EQ(shownRows(*p).size(), SavedTextRowList::kFirstBatch);
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return p->rowList().complete(); }));
    // The rows are told apart by their vertical position, so the layout has to be settled before
    // they are sorted.
    p->rowList().rowWidgets().front()->window()->layout()->activate();

    // QPointer turns null when its widget is destroyed. With plain pointers, a new row that
    // happened to get a freed row's address would pass for the kept one.
    std::map<std::string, QPointer<QWidget>> before;
    auto remember = [&] {
        before.clear();
        for (QWidget* row : shownRows(*p)) before[row->property("snippetId").toString().toStdString()] = row;
    };
    auto edited = [&](const std::string& id, std::string content) {
        // Takes a copy of the text, changes it and sends it back through the model, as the editor
        // would. The id must exist, since the result is dereferenced unchecked.
        auto s = *p->model().snippet(id);
        s.content = std::move(content);
        p->model().update(s);
    };
    struct Change {
        const char* name;
        std::function<void()> run;
        std::set<std::string> rebuilt;  // ids whose row is new
    };
    // The steps run in turn on the same page, and each starts from what the one before left. An
    // added text stays, a removed one stays gone, and the sort order holds until it is changed.
    const std::vector<Change> changes{
        {"one text edited", [&] { edited("id-5", "Edited content"); }, {"id-5"}},
        {"one text added", [&] {
             Snippet s;
             s.id = "id-new";
             s.title = "Added text";
             s.cue = "a fresh cue";
             s.content = "Fresh";
             p->model().add(s);
         }, {"id-new"}},
        {"one text removed", [&] {
             // Asking for deletion only raises an alert. The text goes when the alert's primary
             // action is performed.
             p->model().requestDelete("id-7");
             ASSERT_FALSE(alerts.empty());
             alerts.back().primaryAction->perform();
         }, {}},
        {"the order changed", [&] { p->model().tapSort(vantrel::library::SnippetSortMode::alphabetical); }, {}},
        {"a use counted by a cue", [&] {
             p->model().tapSort(vantrel::library::SnippetSortMode::recent);
             // Goes through the service and not the page's model, so the page learns of it only
             // from the reload that follows. The row may move but must remain the same widget.
             service.markSnippetUsed("id-60", platform.clock->wallNow());
             p->model().loadSnippets();  // as on "appSettingsChanged"
         }, {}},
        {"the switch flipped", [&] { p->model().toggle("id-2"); }, {"id-2"}},
        {"a filter and back", [&] {
             // The phrase occurs in the cues numbered 1 and 10 to 19, which is 11 rows, under the
             // limit of 20. After clearing, every row must be the widget it was before.
             p->model().setSearchText("cue number 1");
             EXPECT_LT(shownRows(*p).size(), 20u);
             p->model().clearSearch();
         }, {}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // The widgets have to be recorded before the change runs, or there would be nothing to
        // compare with.
        remember();
        change.run();
        ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return p->rowList().complete(); }));
        const auto rows = shownRows(*p);
        const auto& model = p->model().rows();
        // The loop below indexes both lists with one counter, so unequal sizes must stop the test
        // here.
        ASSERT_EQ(rows.size(), model.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string id = rows[i]->property("snippetId").toString().toStdString();
            ASSERT_EQ(id, model[i].id) << "at " << i;
            EXPECT_TRUE(rowShowsText(*rows[i], model[i].title)) << id;
            EXPECT_TRUE(rowShowsText(*rows[i], model[i].excerpt)) << id;
            // Searched within this row only, so a switch with the right name in a wrong row is not
            // accepted.
            auto* toggle = findNamed<QAbstractButton>(*rows[i], QString::fromStdString(model[i].toggleAccessibleName));
            ASSERT_TRUE(toggle) << id;
            EXPECT_EQ(toggle->isChecked(), model[i].isEnabled) << id;
            const auto kept = before.find(id);
            const bool isNew = change.rebuilt.count(id) > 0;
            // Works in both directions: a row listed as rebuilt must be a different widget, and
            // any other must be the same one. An added id has no entry from before and so counts
            // as new.
            EXPECT_EQ(kept != before.end() && kept->second == rows[i], !isNew) << id;
        }
        EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SettingsDivider")).size(), rows.size() - 1);
    }
    EXPECT_FALSE(p->model().snippet("id-7"));
    // The recent order is still on and this is the one text marked as used. Neither the list's
    // order nor the alphabet would put it first.
    EXPECT_EQ(shownRows(*p).front()->property("snippetId").toString(), QStringLiteral("id-60"));
    saveShot(*p, QStringLiteral("saved-text-page-long.png"));
}

TEST_F(LibraryWidgets, TextSizesFollowTheSetting) {
    installDefaults();
    auto p = page();
    p->show();
    // Set before the size changes, to show that applying a new size does not lose what was typed
    // in the search field.
    p->model().setSearchText("re");
    scale = FontSizeScale::extraLarge;
    p->model().loadSnippets();  // as on "appSettingsChanged"
    auto* search = p->findChild<QLineEdit*>();
    EXPECT_EQ(search->text(), QStringLiteral("re"));
    // Compared with the theme's own result for base size 13. The next check makes sure that this
    // is really larger than the standard one.
    EXPECT_DOUBLE_EQ(search->font().pointSizeF(), Theme::scaledFont(13, FontSizeScale::extraLarge).pointSizeF());
    EXPECT_GT(search->font().pointSizeF(), Theme::scaledFont(13, FontSizeScale::standard).pointSizeF());
    saveShot(*p, QStringLiteral("saved-text-page-extra-large.png"));
}

TEST_F(LibraryWidgets, EmptyPageShowsGetStarted) {
    // The store is left empty on purpose: building a page must not install the default texts by
    // itself.
    auto p = page();
    p->show();
    EXPECT_TRUE(p->model().showsGetStarted());
    EXPECT_EQ(p->findChildren<QWidget*>(QStringLiteral("SnippetRow")).size(), 0);
    saveShot(*p, QStringLiteral("saved-text-page-empty.png"));
}

TEST_F(LibraryWidgets, TheCueHintNamesTheStoredShortcut) {
    auto p = page();
    // The stored names are turned into the key names shown to the user: option becomes Alt,
    // control becomes Ctrl, and a letter is shown as a capital.
    for (const auto& [stored, hint] : {std::pair{"option+space", "Say this while holding Alt + Space to paste the content."},
                                       std::pair{"control+option+d", "Say this while holding Ctrl + Alt + D to paste the content."}}) {
        // Set before the sheet is opened, because the hint is composed from the callback's answer.
        dictationShortcut = stored;
        auto* sheet = p->openEditor(std::nullopt);
        bool found = false;
        for (auto* l : sheet->findChildren<QLabel*>()) found |= l->text() == QString::fromUtf8(hint);
        EXPECT_TRUE(found) << stored;
        if (dictationShortcut == "control+option+d") {
            sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
            sheet->show();
            saveShot(*sheet, QStringLiteral("saved-text-editor-recorded-shortcut.png"));
        }
        delete sheet;
    }
}

TEST_F(LibraryWidgets, NewSheetSavesThroughThePage) {
    auto p = page();
    auto* sheet = p->openEditor(std::nullopt);
    sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
    auto* save = findNamed<QPushButton>(*sheet, QString());
    for (auto* b : sheet->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Save")) save = b;
    ASSERT_TRUE(save);
    // A new sheet has no title, cue or content yet, so there is nothing to save.
    EXPECT_FALSE(save->isEnabled());
    // Only Save answers Return; no button takes it over by having had the focus.
    for (auto* b : sheet->findChildren<QPushButton*>()) {
        // Qt makes a push button inside a dialog autoDefault unless this is turned off, and such a
        // button becomes the default while it has the focus.
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        EXPECT_EQ(b->isDefault(), b == save) << b->text().toStdString();
    }
    findNamed<QLineEdit>(*sheet, QStringLiteral("Title"))->setText(QStringLiteral("Greeting"));
    // Typed with outer spaces and capitals. The stored cue must be "say hello", trimmed and in
    // lower case.
    findNamed<QLineEdit>(*sheet, QStringLiteral("Voice Cue"))->setText(QStringLiteral("  Say Hello "));
    findNamed<QPlainTextEdit>(*sheet, QStringLiteral("Content"))->setPlainText(QStringLiteral("Hello on {{date}}"));
    // Trying out the cue must not get in the way of saving, so Save is checked right after it.
    QTest::mouseClick(findNamed<QAbstractButton>(*sheet, QStringLiteral("Test Cue")), Qt::LeftButton);
    EXPECT_TRUE(save->isEnabled());
    saveShot(*sheet, QStringLiteral("saved-text-sheet-new.png"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(store->snippetList.size(), 1u);
    EXPECT_EQ(store->snippetList[0].cue, "say hello");
    // The placeholder is stored as written. It is filled in when the text is shown or copied, and
    // doing so on saving would freeze the date.
    EXPECT_EQ(store->snippetList[0].content, "Hello on {{date}}");
}

// A saved text the next launch would leave out cannot be saved, and the sheet says why.
TEST_F(LibraryWidgets, TooLargeASavedTextIsRefusedWithAMessage) {
    auto p = page();
    auto* sheet = p->openEditor(std::nullopt);
    sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
    QPushButton* save = nullptr;
    for (auto* b : sheet->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Save")) save = b;
    ASSERT_TRUE(save);
    auto* warning = findNamed<QLabel>(*sheet, QStringLiteral("Size warning"));
    ASSERT_TRUE(warning);
    findNamed<QLineEdit>(*sheet, QStringLiteral("Title"))->setText(QStringLiteral("Contract"));
    findNamed<QLineEdit>(*sheet, QStringLiteral("Voice Cue"))->setText(QStringLiteral("contract text"));
    // 100 x 1024 = 102400 characters of one byte each, well above the limit of 64 x 1024 = 65536.
    findNamed<QPlainTextEdit>(*sheet, QStringLiteral("Content"))->setPlainText(QString(100 * 1024, QLatin1Char('x')));
    // isVisible() is true only when the parents are shown as well, so the sheet must be on screen
    // before the warning can be checked.
    sheet->show();
    QApplication::processEvents();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("This saved text is too large to keep: its text may hold at most 64 KB in all."));
    saveShot(*sheet, QStringLiteral("saved-text-sheet-too-large.png"));
    // The limit is judged again on each change of the text, so shortening it brings Save back and
    // takes the warning away.
    findNamed<QPlainTextEdit>(*sheet, QStringLiteral("Content"))->setPlainText(QStringLiteral("short again"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(warning->isVisible());
    sheet->reject();
    EXPECT_TRUE(store->snippetList.empty());
}

TEST_F(LibraryWidgets, EditSheetWithSpecificApps) {
    installDefaults();
    // The editor offers this application by name and identifier, which is where the text of the
    // Add button checked below comes from.
    remembered = {"org.gnome.gedit", "Text Editor"};
    auto p = page();
    auto* sheet = p->openEditor(store->snippetList[0]);
    sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
    // Adds an identifier through the model, which takes it from this field. The keyboard way is
    // covered by the test for Return.
    sheet->model().newAppBundleID = "org.mozilla.firefox";
    sheet->model().addManualBundleID();
    findNamed<QLineEdit>(*sheet, QStringLiteral("Voice Cue"))->setText(QStringLiteral("bug report"));
    QTest::mouseClick(findNamed<QAbstractButton>(*sheet, QStringLiteral("Test Cue")), Qt::LeftButton);
    sheet->show();
    QApplication::processEvents();
    EXPECT_TRUE(findNamed<QAbstractButton>(*sheet, QStringLiteral("Add Text Editor (org.gnome.gedit)")));
    EXPECT_TRUE(findNamed<QAbstractButton>(*sheet, QStringLiteral("Remove org.mozilla.firefox")));
    saveShot(*sheet, QStringLiteral("saved-text-sheet-edit.png"));
    auto* scroll = sheet->findChild<QScrollArea*>();
    // The part about applications lies further down than the first picture reaches, so the form is
    // scrolled to its end for the second.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    saveShot(*sheet, QStringLiteral("saved-text-sheet-edit-scope.png"));
    sheet->reject();
    // The cue was changed in the sheet above, so the old one in the store shows that the edit
    // stayed in the sheet.
    EXPECT_EQ(store->snippetList[0].cue, "my signature");  // Cancel stores nothing
}

TEST_F(LibraryWidgets, TheApplicationsPageOverTheStateAndTheSharedService) {
    // Outside the application the shared state and service are built on first use, over this
    // test's in-memory platform.
    AppState& state = AppState::shared();
    std::unique_ptr<QWidget> p(makeSavedTextPage(state));
    // The factory returns a plain QWidget. The cast is unchecked and relies on the page being a
    // SavedTextPage.
    auto& page = static_cast<SavedTextPage&>(*p);
    // The shared service's first use installed the default library into the state's settings.
    EXPECT_EQ(state.settings().snippets.size(), 8u);
    EXPECT_EQ(page.model().rows().size(), 8u);
    // A change made elsewhere (a dictation's last-use stamp) reaches the page.
    SnippetService::shared().toggleSnippet(state.settings().snippets[0].id);
    EXPECT_EQ(page.model().rows().size(), 8u);
    // The test does not reload the page itself, so the one switched-off row shows that the change
    // arrived without help.
    EXPECT_EQ(std::count_if(page.model().rows().begin(), page.model().rows().end(),
                            [](const auto& r) { return !r.isEnabled; }),
              1);
}

// Return in a field saves a sheet that can be saved, and leaves one that cannot as it is. In the
// application-identifier field it adds the identifier instead.
TEST_F(LibraryWidgets, ReturnInTheEditorSavesOnlyAValidForm) {
    struct Case {
        const char* title;
        const char* content;
        const char* returnIn;
        bool saved;
    };
    // Two complete forms are saved from either field. The other two lack the content or the title,
    // and either gap must be enough to refuse.
    const Case cases[] = {
        {"Greeting", "Hello there", "Title", true},
        {"Greeting", "Hello there", "Voice Cue", true},
        {"Greeting", "", "Voice Cue", false},
        {"", "Hello there", "Title", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.returnIn) + " / " + c.title + " / " + c.content);
        // All cases share one fixture, so a text saved by the case before would spoil the count.
        store->snippetList.clear();
        auto p = page();
        auto* sheet = p->openEditor(std::nullopt);
        sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
        // Keyboard focus needs an active window, so the sheet is activated before a field is given
        // the focus.
        vantrel::testing::activate(*sheet);
        findNamed<QLineEdit>(*sheet, QStringLiteral("Title"))->setText(QString::fromUtf8(c.title));
        findNamed<QLineEdit>(*sheet, QStringLiteral("Voice Cue"))->setText(QStringLiteral("say hello"));
        findNamed<QPlainTextEdit>(*sheet, QStringLiteral("Content"))->setPlainText(QString::fromUtf8(c.content));
        auto* field = findNamed<QLineEdit>(*sheet, QString::fromUtf8(c.returnIn));
        field->setFocus();
        QPointer<SnippetEditSheet> open = sheet;  // a saved sheet closes and goes
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(store->snippetList.size(), c.saved ? 1u : 0u);
        // A saved sheet may be hidden or already deleted, in which case the QPointer is null. Both
        // read as not open, while a refused sheet must still be visible.
        EXPECT_EQ(open && open->isVisible(), !c.saved);
        if (c.saved) {
            EXPECT_EQ(store->snippetList[0].title, c.title);
            EXPECT_EQ(store->snippetList[0].content, c.content);
        }
    }

    // The application identifier: Return adds it and the sheet stays open.
    store->snippetList.clear();
    auto p = page();
    auto* sheet = p->openEditor(std::nullopt);
    sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
    vantrel::testing::activate(*sheet);
    findNamed<QLineEdit>(*sheet, QStringLiteral("Title"))->setText(QStringLiteral("Greeting"));
    findNamed<QLineEdit>(*sheet, QStringLiteral("Voice Cue"))->setText(QStringLiteral("say hello"));
    findNamed<QPlainTextEdit>(*sheet, QStringLiteral("Content"))->setPlainText(QStringLiteral("Hello"));
    QAbstractButton* specific = nullptr;
    for (auto* b : sheet->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Specific apps")) specific = b;
    ASSERT_TRUE(specific);
    // The identifier field is looked up only after this choice, which is the one it belongs to.
    specific->click();
    auto* appField = findNamed<QLineEdit>(*sheet, QStringLiteral("Application identifier"));
    ASSERT_TRUE(appField);
    appField->setFocus();
    QTest::keyClicks(appField, QStringLiteral("org.gnome.gedit"));
    QTest::keyClick(appField, Qt::Key_Return);
    QApplication::processEvents();
    // The form is complete, so Return would have saved and closed it had the identifier field not
    // used the key for itself. An open sheet and an empty store together show that it did.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(store->snippetList.empty());
    EXPECT_EQ(sheet->model().selectedAppBundleIDs(), (std::vector<std::string>{"org.gnome.gedit"}));
    // The field is emptied after adding, ready for the next identifier.
    EXPECT_TRUE(appField->text().isEmpty());
}

// Tab walks the page and its editor control by control: each has a name, shows its focus, and
// no frame or text editor holds the focus on the way.
TEST_F(LibraryWidgets, KeyboardWalksThePageAndTheEditor) {
    installDefaults();
    auto p = page();
    auto* search = p->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    // Fourteen steps from the search field give fifteen names, the starting one included. The walk
    // ends within the first row.
    const QStringList pageOrder = vantrel::testing::tabWalk(*p, search, 14);
    // Clear search shows only once there is something to clear.
    const QStringList expectedPage = {
        "Search saved text",          "All category filter",      "Signature category filter",
        "Link category filter",       "Template category filter", "Code category filter",
        "Response category filter",   "Personal category filter", "General category filter",
        "Sort by Recent",             "Sort by Alphabetical",     "Sort by Category",
        "Copy resolved content",      "Edit saved text",          "Delete saved text",
    };
    EXPECT_EQ(pageOrder, expectedPage);
    for (auto* w : p->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show with the page, so controls hidden on
        // purpose are passed over whatever the state of the page itself.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(p.get())) continue;
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        if (qobject_cast<QLineEdit*>(w)) continue;  // a caret shows it
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }

    auto* sheet = p->openEditor(std::nullopt);
    sheet->resize(SnippetEditSheet::kIdealWidth, SnippetEditSheet::kIdealHeight);
    // Twelve steps from Title give thirteen names. A Qt text editor takes Tab as input unless told
    // to pass it on, so the step from Content to Signature is the one most easily broken.
    const QStringList sheetOrder =
        vantrel::testing::tabWalk(*sheet, findNamed<QLineEdit>(*sheet, QStringLiteral("Title")), 12);
    // Tab leaves the content editor for the categories.
    const QStringList expectedSheet = {
        "Title",    "Voice Cue", "Test Cue", "Content", "Signature", "Link",         "Template",
        "Code",     "Response",  "Personal", "General", "All apps",  "Specific apps",
    };
    EXPECT_EQ(sheetOrder, expectedSheet);
    for (auto* w : sheet->findChildren<QWidget*>()) {
        // Unlike the loop over the page, this one also skips disabled controls. Save is disabled
        // in an empty form and cannot take the focus.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(sheet) || !w->isEnabled()) continue;
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        if (qobject_cast<QLineEdit*>(w)) continue;  // a caret and the field's frame show it
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }
    sheet->reject();
}

}  // namespace
}  // namespace vantrel::ui::library
