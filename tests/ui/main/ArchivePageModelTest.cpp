#include "ui/main/model/ArchivePageModel.h"

#include "history/HistoryService.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::ui;
using platform::Duration;

namespace {

struct ArchivePageFixture : ::testing::Test {
    platform::memory::MemoryPlatform p;
    HistoryService history{p.paths->root() / "history.sqlite"};
    std::vector<std::string> copied;
    bool copyWorks = true;
    std::vector<std::pair<std::string, std::string>> learned;
    std::unique_ptr<ArchivePageModel> page;

    void open() {
        ArchivePageModel::Dependencies deps;
        deps.history = &history;
        deps.reader = platform::Platform::makeSerialQueue("com.vantrel.history.page");
        deps.copyText = [this](const std::string& text) {
            copied.push_back(text);
            return copyWorks;
        };
        deps.learnCorrection = [this](const std::string& a, const std::string& b) { learned.emplace_back(a, b); };
        page = std::make_unique<ArchivePageModel>(std::move(deps));
        p.loop->runUntilIdle();
    }
    std::string toast() const { return page->toast() ? page->toast()->message : ""; }
    HistoryEntry entryWithId(std::int64_t id) {
        for (const auto& e : page->entries())
            if (e.id == id) return e;
        ADD_FAILURE() << "no entry " << id;
        return {};
    }
};

TEST_F(ArchivePageFixture, KeystrokesCollapseIntoOneReadOfTheLatestSearch) {
    history.saveEntry("a meeting about the budget");
    history.saveEntry("lunch plans");
    open();
    ASSERT_EQ(page->entries().size(), 2u);
    const int before = page->readsStarted();
    for (const char* typed : {"b", "bu", "bud", "budg", "budget"}) page->setSearchText(typed);
    p.loop->runUntilIdle();
    EXPECT_LE(page->readsStarted() - before, 2);  // the first keystroke's read and one for the rest
    ASSERT_EQ(page->entries().size(), 1u);
    EXPECT_EQ(page->entries()[0].originalText, "a meeting about the budget");

    page->setProvider(std::string("mlx_tamrin"));
    p.loop->runUntilIdle();
    EXPECT_TRUE(page->entries().empty());
}

// An empty list with entries in the archive says nothing matches, not that nothing was dictated.
TEST_F(ArchivePageFixture, EmptyStatesTellNoEntriesFromNoMatch) {
    open();
    EXPECT_TRUE(page->entries().empty());
    EXPECT_EQ(page->emptyText().title, "No transcriptions yet");
    page->setSearchText("   ");  // blanks are not a search
    p.loop->runUntilIdle();
    EXPECT_EQ(page->emptyText().title, "No transcriptions yet");

    history.saveEntry("lunch plans");
    page->setSearchText("budget");
    p.loop->runUntilIdle();
    EXPECT_TRUE(page->entries().empty());
    EXPECT_EQ(page->emptyText().title, "No matching transcriptions");
    EXPECT_EQ(page->emptyText().message, "Nothing matches this search. Try other words or another filter.");
    page->setSearchText("");
    page->setProvider(std::string("mlx_tamrin"));
    p.loop->runUntilIdle();
    EXPECT_TRUE(page->entries().empty());
    EXPECT_EQ(page->emptyText().title, "No matching transcriptions");
}

TEST_F(ArchivePageFixture, CorrectionTable) {
    const auto originalOnly = *history.saveEntry("teh report");
    const auto polished = *history.saveEntry("raw words", std::string("Polished words."));
    const auto blankPolish = *history.saveEntry("kept original", std::string(""));
    open();

    const struct {
        const char* name;
        std::int64_t id;
        const char* typed;
        const char* toast;
        const char* stored;  // the entry's display text afterwards
        bool learns;
    } cases[] = {
        {"empty", originalOnly, " \n ", "Correction is empty", "teh report", false},
        {"equal after trimming", polished, "  Polished words.\n", "No correction needed", "Polished words.", false},
        {"original only", originalOnly, " the report ", "Correction saved", "the report", true},
        {"processed text", polished, "Polished wording.", "Correction saved", "Polished wording.", true},
        {"empty processed text", blankPolish, "kept originals", "Correction saved", "kept originals", true},
    };
    for (const auto& c : cases) {
        learned.clear();
        const HistoryEntry entry = entryWithId(c.id);
        page->openEntry(entry);
        page->applyCorrection(entry, c.typed);
        EXPECT_EQ(toast(), c.toast) << c.name;
        EXPECT_EQ(learned.size(), c.learns ? 1u : 0u) << c.name;
        ASSERT_TRUE(page->openedEntry()) << c.name;  // the sheet shows the stored text
        EXPECT_EQ(page->openedEntry()->displayText(), c.stored) << c.name;
        p.loop->runUntilIdle();
        EXPECT_EQ(entryWithId(c.id).displayText(), c.stored) << c.name;
    }
    // The original transcript stays when a processed text was corrected.
    EXPECT_EQ(entryWithId(polished).originalText, "raw words");
}

TEST_F(ArchivePageFixture, CorrectionTheArchiveDidNotKeepIsNotReportedSaved) {
    history.saveEntry("some words");
    open();
    HistoryEntry gone = page->entries().front();
    gone.id = 999;  // no such row any more
    page->openEntry(gone);
    page->applyCorrection(gone, "other words");
    EXPECT_EQ(toast(), "Correction not saved");
    EXPECT_TRUE(learned.empty());
    EXPECT_EQ(page->openedEntry()->originalText, "some words");
}

TEST_F(ArchivePageFixture, CopyAndToastTiming) {
    history.saveEntry("orig", std::string(" \t "));
    open();
    const auto entry = page->entries().front();
    page->copyEntry(entry);
    EXPECT_EQ(copied.back(), "orig");  // the blank processed text is not what the entry shows
    EXPECT_EQ(toast(), "Copied to clipboard");
    p.loop->advance(Duration(1.0));
    copyWorks = false;
    page->copyEntry(entry);
    EXPECT_EQ(toast(), "Copy failed");
    p.loop->advance(Duration(0.6));  // the first toast's time is up; it removes only its own words
    EXPECT_EQ(toast(), "Copy failed");
    p.loop->advance(Duration(1.0));
    EXPECT_EQ(toast(), "");
}

}  // namespace
