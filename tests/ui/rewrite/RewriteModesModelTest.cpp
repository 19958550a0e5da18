/*
 * Exercises the two models behind the rewrite mode screens without any widgets: the draft that
 * turns typed fields into a RewriteMode, and the page model that filters, copies, deletes and
 * saves modes. The page fixture hands the model lambdas that work on plain vectors, so a call on
 * the model changes `stored`, and a test can compare the vector with what the model reports. A
 * test that writes to `stored` itself has to call loadModes() before the model shows the change.
 * Toasts and copy results depend on the memory platform's loop, which the tests move forward by
 * hand.
 */
#include "ui/rewrite/model/RewriteModeEditModel.h"
#include "ui/rewrite/model/RewriteModesPageModel.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;

namespace {

// The defaults give an enabled mode without a cue. Passing "" as the cue is not the same as
// leaving it out: it makes a cue that is present but empty, a difference the cue line checks rely
// on.
RewriteMode make(std::string id, std::string name, std::string prompt, std::optional<std::string> cue = std::nullopt,
                 bool enabled = true, std::string icon = "sparkles") {
    return {std::move(id), std::move(name), std::move(prompt), std::move(cue), enabled, std::move(icon)};
}

TEST(RewriteModeEditModel, SaveBuilder) {
    RewriteModeEditModel fresh(std::nullopt);
    EXPECT_EQ(fresh.title(), "New Rewrite Mode");
    EXPECT_EQ(fresh.icon, "sparkles");
    EXPECT_FALSE(fresh.canSave());
    fresh.name = "Legal";
    EXPECT_FALSE(fresh.canSave());
    fresh.prompt = " ";
    EXPECT_TRUE(fresh.canSave()) << "blanks count";

    struct Case {
        std::string field;
        std::optional<std::string> stored;
    };
    // The cue is trimmed and lowercased, so "  Legal Mode " becomes "legal mode". Only an
    // untouched field stores no cue: three blanks shrink to "" and are kept as an empty cue.
    for (const auto& c : {Case{"  Legal Mode ", "legal mode"}, Case{"", std::nullopt}, Case{"   ", ""}}) {
        fresh.voiceCue = c.field;
        EXPECT_EQ(fresh.build([] { return std::string("NEW-ID"); }).voiceCue, c.stored) << c.field;
    }
    const auto built = fresh.build([] { return std::string("NEW-ID"); });
    EXPECT_EQ(built.id, "NEW-ID");
    EXPECT_TRUE(built.isEnabled);
    EXPECT_EQ(built.prompt, " ");
    // Without a generator build() makes its own id; 36 characters are a UUID's 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(fresh.build().id.size(), 36u) << "a fresh UUID";

    // Everything the form cannot retype must survive an edit, so this mode is disabled and carries
    // an icon that the picker does not offer, as the count at the end confirms.
    RewriteModeEditModel edit(make("keep", "Brief", "Say it briefly", std::nullopt, false, "briefcase.fill"));
    EXPECT_EQ(edit.title(), "Edit Rewrite Mode");
    EXPECT_EQ(edit.voiceCue, "");
    const auto kept = edit.build();
    EXPECT_EQ(kept.id, "keep");
    EXPECT_FALSE(kept.isEnabled);
    EXPECT_EQ(kept.icon, "briefcase.fill");
    EXPECT_FALSE(kept.voiceCue);
    EXPECT_EQ(std::count(RewriteModeEditModel::kIconOptions.begin(), RewriteModeEditModel::kIconOptions.end(),
                         "briefcase.fill"),
              0);
}

// `page` is declared last because its lambdas use the fields above it: those are built before it
// and destroyed after it.
class RewriteModesPageTest : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
    std::vector<RewriteMode> stored;
    // "summary" occurs in the executive template alone, which lets one search word single it out.
    std::vector<RewriteMode> templates = {
        make("template-slack-update", "Slack Update", "Write a quick Slack update.", "slack update"),
        make("template-executive-summary", "Executive Summary", "Write an executive summary with a conclusion.",
             "executive summary"),
        make("template-plain-english", "Plain English", "Write in plain English.", "plain english"),
    };
    std::vector<std::string> copied;
    bool copyWorks = true;
    std::vector<AlertDescriptor> alerts;
    std::shared_ptr<RewriteModesPageModel> page = RewriteModesPageModel::make({
        {[this] { return stored; }, [this] { return templates; },
         [this](RewriteMode m) { stored.push_back(m); },
         [this](RewriteMode m) {
             for (auto& s : stored)
                 if (s.id == m.id) s = m;
         },
         [this](const std::string& id) { std::erase_if(stored, [&](const auto& m) { return m.id == id; }); },
         [this](const std::string& id) {
             for (auto& s : stored)
                 if (s.id == id) s.isEnabled = !s.isEnabled;
         }},
        [this](const std::string& t, std::function<void(bool)> done) {
            copied.push_back(t);
            // The outcome is fixed when the copy is made, so changing `copyWorks` later does not
            // alter a result already queued.
            platform::Platform::mainQueue().async([done, ok = copyWorks] { done(ok); });
        },
        [this](AlertDescriptor a) { alerts.push_back(std::move(a)); },
    });

    std::vector<std::string> names(const std::vector<RewriteMode>& modes) {
        std::vector<std::string> out;
        for (const auto& m : modes) out.push_back(m.name);
        return out;
    }
};

TEST_F(RewriteModesPageTest, FiltersAndTemplates) {
    page->loadModes();
    EXPECT_TRUE(page->showsGetStarted());
    EXPECT_EQ(page->availableTemplates().size(), 3u);

    // The first name differs from the template's only in case. Both prompts contain "summary" but
    // no name or cue does, so the search below would find these modes only by prompt.
    stored = {make("mine", "slack UPDATE", "Something about a summary", "my cue"),
              make("other", "Notes", "Executive summary of notes")};
    page->loadModes();
    EXPECT_FALSE(page->showsGetStarted());
    EXPECT_EQ(names(page->availableTemplates()), (std::vector<std::string>{"Executive Summary", "Plain English"}))
        << "a stored name hides the template whatever its id";

    page->setSearchText("summary");
    EXPECT_TRUE(page->filteredModes().empty()) << "modes are not searched by prompt";
    EXPECT_EQ(names(page->availableTemplates()), (std::vector<std::string>{"Executive Summary"}));
    page->setSearchText("MY CUE");
    EXPECT_EQ(names(page->filteredModes()), (std::vector<std::string>{"slack UPDATE"}));
    // "slack UPDATE" contains a space while "Notes" does not and has no cue, so a search that was
    // trimmed to nothing would return two modes instead of one.
    page->setSearchText(" ");
    EXPECT_EQ(names(page->filteredModes()), (std::vector<std::string>{"slack UPDATE"})) << "a space is a search";
    page->clearSearch();
    EXPECT_EQ(page->filteredModes().size(), 2u);

    stored.clear();
    page->loadModes();
    // Nothing is stored here, yet the get-started state stays off because a search is active.
    page->setSearchText("zzz");
    EXPECT_FALSE(page->showsGetStarted());
    EXPECT_TRUE(page->availableTemplates().empty());
}

TEST_F(RewriteModesPageTest, AddedTemplateLeavesTheStartersUntilDeleted) {
    page->loadModes();
    page->addTemplate(templates[0]);
    EXPECT_EQ(stored.back().id, "template-slack-update");
    EXPECT_EQ(page->availableTemplates().size(), 2u);
    EXPECT_TRUE(page->showsAddedToast());
    platform.loop->advance(platform::Duration{1.6});
    EXPECT_FALSE(page->showsAddedToast());

    // confirmDelete() only raises the alert; the removal sits in the primary action. Once it runs,
    // the name is free again and the template returns without a loadModes() call from the test.
    page->confirmDelete(stored.back());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Delete \"Slack Update\"?");
    EXPECT_EQ(alerts[0].message, "This rewrite mode will be permanently removed.");
    EXPECT_EQ(alerts[0].primaryButton, "Delete");
    EXPECT_EQ(alerts[0].secondaryButton, "Cancel");
    EXPECT_TRUE(alerts[0].isDestructive);
    EXPECT_FALSE(alerts[0].secondaryAction);
    EXPECT_EQ(stored.size(), 1u) << "nothing removed before Delete";
    alerts[0].primaryAction->perform();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(page->availableTemplates().size(), 3u);
}

TEST_F(RewriteModesPageTest, ToastsHideOnTheirOwnScheduleAndOnlyForARealCopy) {
    const auto m = make("a", "A", "prompt text");
    page->copyPrompt(m);
    platform.loop->advance(platform::Duration{1.0});
    // This second copy comes at 1.0 s and does not restart the first one's timer: 0.6 s later, at
    // 1.6 s, the toast is gone.
    page->copyPrompt(m);
    EXPECT_TRUE(page->showsCopiedToast());
    platform.loop->advance(platform::Duration{0.6});
    EXPECT_FALSE(page->showsCopiedToast()) << "hidden 1.6 s after the first copy";
    EXPECT_EQ(copied, (std::vector<std::string>{"prompt text", "prompt text"}));

    // Moves the clock to 3.6 s, past the second copy's own 1.6 s, so that no earlier toast can
    // blur the failed copy.
    platform.loop->advance(platform::Duration{2});
    copyWorks = false;
    page->copyPrompt(m);
    platform.loop->runUntilIdle();
    EXPECT_FALSE(page->showsCopiedToast());
}

TEST_F(RewriteModesPageTest, SheetsSaveThroughTheLibrary) {
    page->loadModes();
    page->openNewModeSheet();
    EXPECT_TRUE(page->showsNewModeSheet());
    page->saveMode(make("n1", "New", "p"));
    EXPECT_FALSE(page->showsNewModeSheet());
    ASSERT_EQ(page->modes().size(), 1u);
    page->startEditing(page->modes()[0]);
    // A copy, so the model keeps the old name until saveMode() finds the same id and replaces the
    // entry instead of adding one.
    auto changed = page->modes()[0];
    changed.name = "Renamed";
    page->saveMode(changed);
    EXPECT_FALSE(page->editingMode());
    EXPECT_EQ(names(page->modes()), (std::vector<std::string>{"Renamed"}));
    page->toggleMode("n1");
    EXPECT_FALSE(page->modes()[0].isEnabled);
    // An empty cue still gets a line, with nothing between the quotes; only a missing cue gives
    // none.
    EXPECT_EQ(RewriteModesPageModel::modeCueLine(make("x", "X", "p", "")), "Voice cue: \"\"");
    EXPECT_FALSE(RewriteModesPageModel::modeCueLine(make("x", "X", "p")));
    EXPECT_EQ(RewriteModesPageModel::templateCueLine(templates[0]), "Say: \"slack update\"");
}

// Every icon the picker offers is read by what it shows, never by its symbol's internal name.
TEST(RewriteModeEditModel, IconNamesArePlainWords) {
    // The last row is an unknown symbol: it falls back to "Icon", which is why the loop below
    // treats that word as a picker option lacking a name.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"text.quote", "Quote"}, {"doc.text", "Document"}, {"bubble.left", "Speech Bubble"},
        {"graduationcap", "Graduation Cap"}, {"sparkles", "Sparkles"}, {"no.such.symbol", "Icon"},
    };
    for (const auto& [symbol, name] : rows) EXPECT_EQ(RewriteModeEditModel::iconName(symbol), name) << symbol;
    for (const auto symbol : RewriteModeEditModel::kIconOptions) {
        const auto name = RewriteModeEditModel::iconName(symbol);
        EXPECT_NE(name, "Icon") << symbol;
        EXPECT_EQ(name.find('.'), std::string_view::npos) << symbol;
    }
}

}  // namespace
