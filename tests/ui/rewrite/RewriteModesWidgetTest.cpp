/*
 * Drives the rewrite modes page and its edit sheet as live Qt widgets: the tests type, click and
 * press keys, then look at the widgets and at what was saved. Page tests build the page from the
 * fixture's dependencies, whose lambdas edit the `stored` vector, while most sheet tests construct
 * the sheet directly and catch a saved mode in a callback. After an action on the page,
 * processEvents() lets pending Qt events run before the result is checked. Some tests also save a
 * screenshot and fail if it cannot be written.
 */
#include "ui/rewrite/RewriteModeEditSheet.h"
#include "ui/rewrite/RewriteModesPage.h"

#include "app/SettingsLimits.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/KeyboardFocus.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::ui;

namespace {

class RewriteModesWidgetTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, so this has to run
    // ahead of every test body.
    void SetUp() override { vantrel::testing::qtTestApplication(); }
    platform::memory::MemoryPlatform platform;
    std::vector<RewriteMode> stored;
    std::vector<RewriteMode> templates = {
        {"template-professional-email", "Professional Email", "Write a clear, direct email. Use short paragraphs. Ask directly for what is needed. Skip fake politeness and keep the sign-off short and plain.", "email style", true, "envelope.fill"},
        {"template-slack-update", "Slack Update", "Write a quick Slack or Teams update. Use short lines. Make status, blockers, and asks easy to scan.", "slack update", true, "bubble.left.and.bubble.right.fill"},
        {"template-decision-memo", "Decision Memo", "Write a decision memo with sections: Decision, Context, Options Considered, Rationale, Risks, Next Steps.", "decision memo", true, "checkmark.seal.fill"},
    };
    std::vector<AlertDescriptor> alerts;
    // Each call builds new lambdas over the same fixture vectors, so a page must not outlive the
    // fixture. Copying reports success at once, inside the call, with no trip through a queue.
    RewriteModesPageModel::Dependencies deps() {
        return {{[this] { return stored; }, [this] { return templates; }, [this](RewriteMode m) { stored.push_back(m); },
                 [this](RewriteMode m) {
                     for (auto& s : stored)
                         if (s.id == m.id) s = m;
                 },
                 [this](const std::string& id) { std::erase_if(stored, [&](auto& m) { return m.id == id; }); },
                 [this](const std::string& id) {
                     for (auto& s : stored)
                         if (s.id == id) s.isEnabled = !s.isEnabled;
                 }},
                [](const std::string&, std::function<void(bool)> copied) { copied(true); },
                [this](AlertDescriptor a) { alerts.push_back(std::move(a)); }};
    }
};

TEST_F(RewriteModesWidgetTest, PageShowsStartersAndModesAndOpensTheSheet) {
    // The page has no parent widget to delete it, so the unique_ptr owns it. The factory returns a
    // plain QWidget, hence the cast before the page's own accessors can be used.
    std::unique_ptr<QWidget> widget(makeRewriteModesPage(deps()));
    auto* page = dynamic_cast<RewriteModesPage*>(widget.get());
    ASSERT_TRUE(page);
    page->resize(860, 750);
    page->show();
    QApplication::processEvents();
    EXPECT_EQ(page->newModeButton()->accessibleName(), "New Rewrite Mode");
    EXPECT_TRUE(page->grab().save(vantrel::testing::screenshotPath("rewrite-modes-empty.png")));

    // addTemplate() stores through the model, whereas the mode pushed straight into `stored` stays
    // unknown to the page until loadModes(). Together they make two modes, so the sheet's save
    // below brings the count to three.
    page->model().addTemplate(templates[1]);
    stored.push_back({"own", "Legal Brief", "Rewrite as a legal brief.", "legal mode", false, "book"});
    page->model().loadModes();
    QApplication::processEvents();
    EXPECT_TRUE(page->model().showsAddedToast());
    EXPECT_TRUE(page->grab().save(vantrel::testing::screenshotPath("rewrite-modes-list.png")));

    bool foundEnable = false;
    // Legal Brief is disabled here, yet its switch is called "Enable", the same wording an enabled
    // mode gets in the row test below: the name does not follow the state.
    for (auto* b : page->findChildren<QAbstractButton*>()) foundEnable |= b->accessibleName() == "Enable Legal Brief";
    EXPECT_TRUE(foundEnable);

    page->newModeButton()->click();
    QApplication::processEvents();
    auto* sheet = dynamic_cast<RewriteModeEditSheet*>(page->openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->nameField()->setText("Tweet");
    sheet->promptEditor()->setPlainText("Make it a tweet.");
    sheet->cueField()->setText("  Tweet Mode ");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(stored.size(), 3u);
    // The cue typed as "  Tweet Mode " passes through the same trimming and lowercasing as in the
    // edit model.
    EXPECT_EQ(stored.back().voiceCue, "tweet mode");
    EXPECT_FALSE(page->openSheet());
}

// A mode the service would refuse must not close the sheet as if saved: the typed prompt would be
// lost. The sheet says why instead, as the saved-text editor does.
TEST_F(RewriteModesWidgetTest, AModeOverTheLimitsCannotBeSavedAndSaysWhy) {
    bool saved = false;
    RewriteModeEditSheet sheet(std::nullopt, [&](const RewriteMode&) { saved = true; });
    sheet.resize(520, 600);
    sheet.show();
    sheet.nameField()->setText("Long");
    // Each 'x' is one byte in UTF-8, so the prompt alone uses up the whole byte allowance and the
    // name comes on top.
    sheet.promptEditor()->setPlainText(QString(SettingsLimits::kMaxRewriteModeBytes, QChar('x')));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_TRUE(sheet.limitWarning()->isVisible());
    EXPECT_EQ(sheet.limitWarning()->text().toStdString(), SettingsLimits::tooLargeMessage("rewrite mode"));
    EXPECT_TRUE(sheet.grab().save(vantrel::testing::screenshotPath("rewrite-mode-sheet-too-large.png")));
    // Qt ignores click() on a disabled button, so neither the callback nor the closing of the
    // sheet may follow.
    sheet.saveButton()->click();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(sheet.isVisible());
    // The limit is checked again on each change of the prompt, so shortening the text brings Save
    // back and hides the warning without reopening the sheet.
    sheet.promptEditor()->setPlainText("Short enough.");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.limitWarning()->isVisible());

    // One mode too many: a new one is refused, an edit of a kept one is not.
    RewriteModeEditSheet full(std::nullopt, nullptr, FontSizeScale::standard, nullptr, SettingsLimits::kMaxRewriteModes);
    // Name and prompt are both valid, which leaves the number of modes already kept, the last
    // constructor argument, as the only ground for refusing. This sheet is not shown, so the
    // warning is checked by its text: a child of a hidden window never counts as visible.
    full.nameField()->setText("One more");
    full.promptEditor()->setPlainText("P");
    EXPECT_FALSE(full.saveButton()->isEnabled());
    // The count handed in comes from the constant but the expected words spell out 200, so a
    // change of the limit has to be made here too.
    EXPECT_NE(full.limitWarning()->text().toStdString().find("at most 200 rewrite modes"), std::string::npos);
    RewriteModeEditSheet edit(RewriteMode{"x", "N", "P", std::nullopt, true, "book"}, nullptr, FontSizeScale::standard, nullptr,
                              SettingsLimits::kMaxRewriteModes);
    EXPECT_TRUE(edit.saveButton()->isEnabled());
}

TEST_F(RewriteModesWidgetTest, EditSheetRendersWithItsFields) {
    // No save callback is given, because this sheet is only drawn and has an icon picked; Save is
    // never pressed.
    RewriteModeEditSheet sheet(RewriteMode{"x", "Legal Brief", "Rewrite this as a legal brief.", std::nullopt, true,
                                           "briefcase.fill"},
                               nullptr);
    sheet.resize(520, 600);
    sheet.show();
    EXPECT_EQ(sheet.windowTitle(), "Edit Rewrite Mode");
    EXPECT_EQ(sheet.nameField()->text(), "Legal Brief");
    EXPECT_EQ(sheet.cueField()->accessibleDescription(), "Say this after dictating to rewrite your text in this style.");
    EXPECT_EQ(sheet.iconCells().size(), 15u);
    EXPECT_TRUE(sheet.grab().save(vantrel::testing::screenshotPath("rewrite-mode-sheet.png")));
    // Cells are addressed by position, so this check depends on the picker's order: index 6, the
    // seventh cell, has to be the book.
    sheet.iconCells()[6]->click();
    EXPECT_EQ(sheet.model().icon, "book");
    bool saved = false;
    RewriteModeEditSheet cancelled(std::nullopt, [&](const RewriteMode&) { saved = true; });
    cancelled.nameField()->setText("a");
    cancelled.cancelButton()->click();
    EXPECT_FALSE(saved);
}

// Return in the Name or Voice Cue field saves a mode that can be saved and does nothing to one
// that cannot; the typed mode is never thrown away by a Cancel that happened to be the default.
TEST_F(RewriteModesWidgetTest, ReturnInTheSheetSavesAValidMode) {
    // `inCue` picks the field that receives Return, and `saved` tells whether the sheet should
    // accept. The two refused rows each lack one required text, first the prompt, then the name.
    struct Case {
        const char* name;
        const char* prompt;
        bool inCue;
        bool saved;
    };
    const Case cases[] = {
        {"Legal Brief", "Rewrite as a legal brief.", false, true},
        {"Legal Brief", "Rewrite as a legal brief.", true, true},
        {"Legal Brief", "", false, false},
        {"", "Rewrite as a legal brief.", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inCue ? "cue" : "name") + " / " + c.name + " / " + c.prompt);
        std::vector<RewriteMode> saved;
        RewriteModeEditSheet sheet(std::nullopt, [&](const RewriteMode& m) { saved.push_back(m); });
        sheet.resize(520, 600);
        // Qt gives keyboard focus only within an active window, so the sheet is activated before
        // setFocus() and the key press.
        vantrel::testing::activate(sheet);
        sheet.nameField()->setText(QString::fromUtf8(c.name));
        sheet.cueField()->setText(QStringLiteral("legal mode"));
        sheet.promptEditor()->setPlainText(QString::fromUtf8(c.prompt));
        QLineEdit* field = c.inCue ? sheet.cueField() : sheet.nameField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        // Has to be an assertion that stops the test, since saved[0] is read below.
        ASSERT_EQ(saved.size(), c.saved ? 1u : 0u);
        EXPECT_EQ(sheet.isVisible(), !c.saved);
        // A dialog nobody has closed also reports Rejected, so the result alone cannot tell a
        // refused Return from a Cancel. The visibility check above does: after a refusal the sheet
        // is still open.
        EXPECT_EQ(sheet.result(), c.saved ? QDialog::Accepted : QDialog::Rejected);
        if (c.saved) {
            EXPECT_EQ(saved[0].name, c.name);
            EXPECT_EQ(saved[0].voiceCue, std::optional<std::string>("legal mode"));
        }
    }
}

// Tab goes from field to field and out of the prompt editor to the icons; each icon is read by
// what it shows and draws its focus.
TEST_F(RewriteModesWidgetTest, KeyboardWalksTheSheet) {
    RewriteModeEditSheet sheet(std::nullopt, nullptr);
    sheet.resize(520, 600);
    // Seven steps give eight names, because the walk includes the field it starts from.
    const QStringList order = vantrel::testing::tabWalk(sheet, sheet.nameField(), 7);
    // A plain text editor takes Tab as a typed character by default, so reaching "Sparkles" after
    // "AI Prompt" shows that this one passes the key on.
    const QStringList expected = {"Name",     "Voice Cue (Optional)", "AI Prompt", "Sparkles",
                                  "Briefcase", "Envelope",            "Bird",      "Quote"};
    EXPECT_EQ(order, expected);
    for (auto* w : sheet.findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show along with the sheet, so it works
        // whether or not the sheet is on screen. Disabled widgets are skipped because Tab passes
        // over them, as with Save while the fields are empty.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&sheet) || !w->isEnabled()) continue;
        // The prompt editor does not trip this: it derives from QAbstractScrollArea, not from
        // QScrollArea.
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        if (qobject_cast<QLineEdit*>(w)) continue;  // a caret and the field's frame show it
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }
    for (auto* cell : sheet.iconCells()) {
        // A dot would mean that the raw symbol name is being read out, and "Icon" is the fallback
        // for a symbol without a name.
        EXPECT_FALSE(cell->accessibleName().contains(QLatin1Char('.'))) << cell->accessibleName().toStdString();
        EXPECT_NE(cell->accessibleName(), QStringLiteral("Icon"));
    }
}

// The page's controls say which mode they act on; the symbols beside the names take no focus.
TEST_F(RewriteModesWidgetTest, ModeRowsNameTheirButtons) {
    // Stored before the page is built, so the page has to load its modes itself; this test never
    // calls loadModes().
    stored.push_back({"own", "Email", "Rewrite as an email.", "email mode", true, "envelope"});
    std::unique_ptr<QWidget> widget(makeRewriteModesPage(deps()));
    widget->resize(860, 750);
    vantrel::testing::activate(*widget);
    QStringList focusable;
    for (auto* w : widget->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(widget.get())) continue;
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        // Names are gathered before line edits are skipped, so the name check at the end covers
        // those fields as well.
        focusable << vantrel::testing::spokenName(w);
        if (qobject_cast<QLineEdit*>(w)) continue;
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }
    for (const char* name : {"Copy prompt of Email", "Edit mode Email", "Delete mode Email", "Enable Email"})
        EXPECT_TRUE(focusable.contains(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(focusable.contains(QStringLiteral("Envelope")));  // the row's symbol
    for (const auto& name : focusable) EXPECT_FALSE(name.startsWith(QLatin1Char('<'))) << name.toStdString();
}

}  // namespace
