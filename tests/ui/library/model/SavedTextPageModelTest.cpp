#include "../../../snippets/service/LibraryStoreFake.h"

#include "app/NotificationNames.h"
#include "platform/memory/MemoryPlatform.h"
#include "snippets/SnippetPlaceholders.h"
#include "snippets/service/SnippetService.h"
#include "ui/library/model/SavedTextPageModel.h"

#include <gtest/gtest.h>

namespace vantrel::library {
namespace {

using testing::MemoryLibraryStore;

Snippet s(std::string id, std::string title, std::string content = "body", bool enabled = true) {
    Snippet out;
    out.id = std::move(id);
    out.title = std::move(title);
    out.cue = "cue " + out.id;
    out.content = std::move(content);
    out.isEnabled = enabled;
    return out;
}

struct SavedTextPageModelTest : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<MemoryLibraryStore> store = std::make_shared<MemoryLibraryStore>();
    SnippetService service{{store, nullptr, {}}};
    std::string clipboard = "hunter2";
    std::vector<std::string> copied;
    std::vector<AlertDescriptor> alerts;
    int changes = 0;

    SavedTextPageModel::Dependencies deps() {
        SavedTextPageModel::Dependencies d;
        d.service = &service;
        d.storedSnippets = [this] { return store->snippetList; };
        auto environment = [this](bool clipboardToo) {
            PlaceholderEnvironment e;
            e.clock = platform.clock.get();
            e.clipboardText = [this] { return std::optional<std::string>(clipboard); };
            e.localeId = "en_US";
            e.timeZoneId = "UTC";
            e.resolveClipboard = clipboardToo;
            return e;
        };
        d.resolveForDisplay = [environment](const std::string& c) { return resolveSnippetPlaceholders(c, environment(false)); };
        d.resolveForCopy = [environment](const std::string& c) { return resolveSnippetPlaceholders(c, environment(true)); };
        d.copyToPasteboard = [this](const std::string& text) {
            copied.push_back(text);
            return true;
        };
        d.presentAlert = [this](AlertDescriptor a) { alerts.push_back(std::move(a)); };
        d.localeId = "en_US";
        return d;
    }
};

TEST_F(SavedTextPageModelTest, EmptyLibraryShowsGetStartedAndStillFilters) {
    SavedTextPageModel page(deps());
    EXPECT_TRUE(page.showsGetStarted());
    EXPECT_FALSE(page.showsNoMatch());
    page.setSearchText("x");
    page.tapCategory(SnippetCategory::code);
    EXPECT_EQ(page.selectedCategory(), SnippetCategory::code);
    EXPECT_TRUE(page.showsGetStarted());
}

TEST_F(SavedTextPageModelTest, NoMatchAndChipTaps) {
    store->snippetList = {s("a", "Alpha")};
    SavedTextPageModel page(deps());
    page.setOnChange([this] { ++changes; });
    page.tapCategory(SnippetCategory::link);
    EXPECT_TRUE(page.showsNoMatch());
    EXPECT_EQ(page.categoryChips()[0].accessibleValue, "Not selected");
    EXPECT_EQ(page.categoryChips()[2].accessibleName, "Link category filter");
    EXPECT_TRUE(page.categoryChips()[2].isSelected);
    page.tapCategory(SnippetCategory::link);  // the selected chip again selects All
    EXPECT_FALSE(page.selectedCategory());
    EXPECT_TRUE(page.categoryChips()[0].isSelected);
    page.tapAllCategories();  // already All: nothing to recompute
    page.tapSort(SnippetSortMode::recent);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(page.sortChips()[0].accessibleName, "Sort by Recent");
    EXPECT_EQ(page.sortChips()[0].accessibleValue, "Selected");
    EXPECT_EQ(page.rows().size(), 1u);
}

TEST_F(SavedTextPageModelTest, RowTexts) {
    auto scoped = s("b", "Scoped");
    scoped.enabledAppBundleIDs = std::vector<std::string>{"org.mail"};
    auto empty = s("c", "Empty list", "body", false);
    empty.enabledAppBundleIDs = std::vector<std::string>{};
    empty.category = SnippetCategory::code;
    store->snippetList = {s("a", "Standup Update"), scoped, empty};
    SavedTextPageModel page(deps());
    page.tapSort(SnippetSortMode::alphabetical);
    const auto& rows = page.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Empty list");
    EXPECT_EQ(rows[0].scopeLabel, "All apps");
    EXPECT_EQ(rows[0].scopeSymbol, "globe");
    EXPECT_EQ(rows[0].categoryTitle, "Code");
    EXPECT_EQ(rows[0].categorySymbol, "chevron.left.forwardslash.chevron.right");
    EXPECT_EQ(rows[0].opacity, 0.5);
    EXPECT_EQ(rows[1].scopeLabel, "1 app");
    EXPECT_EQ(rows[1].scopeSymbol, "app.badge.checkmark");
    EXPECT_EQ(rows[2].cueLine, "Cue: \"cue a\"");
    EXPECT_EQ(rows[2].toggleAccessibleName, "Enable Standup Update");
    EXPECT_EQ(appScopeLabel(std::vector<std::string>{"a", "b", "c"}), "3 apps");
}

TEST(SavedTextExcerpt, CutsAt110Characters) {
    const std::string exactly(110, 'x');
    EXPECT_EQ(excerptOf(exactly), exactly);
    EXPECT_EQ(excerptOf(exactly + "y"), exactly + "...");
    // Characters, not bytes: 110 accented letters fit whole.
    std::string accented;
    for (int i = 0; i < 110; ++i) accented += "e\u0301";
    EXPECT_EQ(excerptOf(accented), accented);
    EXPECT_EQ(excerptOf(accented + "\u00e9"), accented + "...");
}

TEST_F(SavedTextPageModelTest, RowsShowTheDateButNeverTheClipboardWhichTheCopyResolves) {
    platform.clock->setWallStart(std::chrono::sys_days{std::chrono::year{2026} / 3 / 5});
    store->snippetList = {s("a", "Paste", "On {{date}}: {{clipboard}}")};
    SavedTextPageModel page(deps());
    EXPECT_EQ(page.rows()[0].excerpt, "On March 5, 2026: {{clipboard}}");
    page.copy("a");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], "On March 5, 2026: hunter2");
}

// A row is derived once and kept across changes that leave its text alone, but a row with a date or
// time shows the new one once the clock has moved on, and an edited text shows its new words.
TEST_F(SavedTextPageModelTest, KeptRowsFollowTheClockAndTheirEdits) {
    platform.clock->setWallStart(std::chrono::sys_days{std::chrono::year{2026} / 3 / 5});
    store->snippetList = {s("a", "Dated", "On {{date}}"), s("b", "Timed", "At {{time}}"), s("c", "Plain", "Plain words")};
    SavedTextPageModel page(deps());
    auto excerpt = [&page](const std::string& id) {
        for (const auto& row : page.rows())
            if (row.id == id) return row.excerpt;
        return std::string("(none)");
    };
    EXPECT_EQ(excerpt("a"), "On March 5, 2026");
    const std::string firstTime = excerpt("b");
    platform.clock->advance(platform::Duration(std::chrono::hours(24 + 1)));
    page.loadSnippets();  // as on "appSettingsChanged", for a change to another text
    EXPECT_EQ(excerpt("a"), "On March 6, 2026");
    EXPECT_NE(excerpt("b"), firstTime);
    store->snippetList[2].content = "Other words";
    page.loadSnippets();
    EXPECT_EQ(excerpt("c"), "Other words");
    EXPECT_EQ(excerpt("a"), "On March 6, 2026");
}

TEST_F(SavedTextPageModelTest, EachCopyHidesTheToastOnItsOwnTimer) {
    store->snippetList = {s("a", "A")};
    SavedTextPageModel page(deps());
    page.copy("a");
    EXPECT_TRUE(page.showCopiedToast());
    EXPECT_TRUE(page.lastCopySucceeded());
    EXPECT_EQ(SavedTextPageModel::copyToastText(true), "Copied to clipboard");
    platform.loop->advance(platform::Duration(1.0));
    page.copy("a");
    platform.loop->advance(platform::Duration(0.599));
    EXPECT_TRUE(page.showCopiedToast());
    platform.loop->advance(platform::Duration(0.002));  // 1.6 s after the first copy
    EXPECT_FALSE(page.showCopiedToast());
}

TEST_F(SavedTextPageModelTest, ACopyThePasteboardRefusedIsNotConfirmed) {
    store->snippetList = {s("a", "A")};
    auto d = deps();
    d.copyToPasteboard = [](const std::string&) { return false; };
    SavedTextPageModel page(std::move(d));
    page.copy("a");
    EXPECT_TRUE(page.showCopiedToast());
    EXPECT_FALSE(page.lastCopySucceeded());
    EXPECT_EQ(SavedTextPageModel::copyToastText(false), "Could not copy to clipboard");
    EXPECT_EQ(SavedTextPageModel::copyToastSymbol(false), "exclamationmark.triangle.fill");
}

TEST_F(SavedTextPageModelTest, DeleteAsksFirstAndCancelKeepsTheList) {
    store->snippetList = {s("a", "Standup Update"), s("b", "B")};
    SavedTextPageModel page(deps());
    page.requestDelete("a");
    ASSERT_EQ(alerts.size(), 1u);
    const auto& alert = alerts[0];
    EXPECT_EQ(alert.title, "Delete \"Standup Update\"?");
    EXPECT_EQ(alert.message, "This saved text will be permanently removed.");
    EXPECT_EQ(alert.primaryButton, "Delete");
    EXPECT_EQ(alert.secondaryButton, "Cancel");
    EXPECT_FALSE(alert.secondaryAction);
    EXPECT_FALSE(alert.tertiaryButton);
    EXPECT_TRUE(alert.isDestructive);
    EXPECT_EQ(page.rows().size(), 2u);  // nothing deleted before "Delete"
    alert.primaryAction->perform();
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows()[0].id, "b");
}

TEST_F(SavedTextPageModelTest, ToggleAddAndUpdateGoThroughTheServiceAndReload) {
    store->snippetList = {s("a", "A", "body", false)};
    SavedTextPageModel page(deps());
    page.toggle("a");
    EXPECT_EQ(page.rows()[0].opacity, 1.0);
    page.add(s("b", "B"));
    EXPECT_EQ(page.snippets().size(), 2u);
    auto edited = *page.snippet("b");
    edited.title = "Bee";
    page.update(edited);
    EXPECT_EQ(page.snippet("b")->title, "Bee");
}

TEST_F(SavedTextPageModelTest, ReloadsWhenTheSettingsChangeElsewhere) {
    SavedTextPageModel page(deps());
    store->snippetList = {s("a", "Stamped by a dictation")};
    platform::Platform::notifications().post(std::string(NotificationName::appSettingsChanged));
    EXPECT_EQ(page.rows().size(), 1u);
}

}  // namespace
}  // namespace vantrel::library
