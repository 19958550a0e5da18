#include "LibraryStoreFake.h"

#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "app/SettingsLimits.h"
#include "platform/memory/MemoryPlatform.h"
#include "snippets/service/SnippetService.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel {
namespace {

using testing::MemoryLibraryStore;

Snippet snippet(std::string id, std::string cue, bool enabled = true) {
    Snippet s;
    s.id = id;
    s.title = "T-" + id;
    s.cue = std::move(cue);
    s.content = "content of " + id;
    s.isEnabled = enabled;
    return s;
}

RewriteMode mode(std::string id, std::optional<std::string> cue, bool enabled = true) {
    return RewriteMode{id, "N-" + id, "prompt", std::move(cue), enabled, "sparkles"};
}

struct SnippetServiceTest : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<MemoryLibraryStore> store = std::make_shared<MemoryLibraryStore>();
    int frontmostAsked = 0;
    std::optional<std::string> frontmost;
    SnippetService service{{store, [this] {
                                ++frontmostAsked;
                                return frontmost;
                            },
                            {}}};

    std::vector<bool> enabled() const {
        std::vector<bool> out;
        for (const auto& s : store->snippetList) out.push_back(s.isEnabled);
        return out;
    }
    std::vector<bool> modesEnabled() const {
        std::vector<bool> out;
        for (const auto& m : store->modeList) out.push_back(m.isEnabled);
        return out;
    }
};

TEST_F(SnippetServiceTest, MatchAsksForTheFrontmostAppOnlyWhenNeeded) {
    store->snippetList = {snippet("a", "my signature")};
    EXPECT_FALSE(service.matchSnippet("  \n"));
    EXPECT_EQ(frontmostAsked, 0);
    EXPECT_EQ(service.matchSnippet("My Signature")->id, "a");
    EXPECT_EQ(frontmostAsked, 1);
    EXPECT_EQ(service.matchSnippet("my signature", "org.given")->id, "a");
    EXPECT_EQ(frontmostAsked, 1);

    store->snippetList[0].enabledAppBundleIDs = std::vector<std::string>{"org.mail"};
    frontmost = "org.chat";
    EXPECT_FALSE(service.matchSnippet("my signature"));
    EXPECT_TRUE(service.matchSnippet("my signature", "org.mail"));
}

TEST_F(SnippetServiceTest, AddSwitchesOffOnlyTheFirstEnabledSameCue) {
    store->snippetList = {snippet("off", "standup", false), snippet("a", "standup"), snippet("b", "standup")};
    service.addSnippet(snippet("new", "  StandUp "));
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(store->snippetList.back().cue, "  StandUp ");  // appended as given
    EXPECT_EQ(store->snippetWrites, 1);                      // the switch-off and the add in one write
    EXPECT_TRUE(platform.log->contains(
        "[WARNING] Snippet cue 'standup' conflicts with existing 'T-a' — disabling the old one"));
}

TEST_F(SnippetServiceTest, UpdatePassesOverItselfAndReplacesInPlace) {
    store->snippetList = {snippet("a", "standup"), snippet("b", "notes")};
    auto changed = store->snippetList[1];
    changed.cue = "standup";
    changed.title = "Renamed";
    service.updateSnippet(changed);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true}));
    EXPECT_EQ(store->snippetList[1].title, "Renamed");
    EXPECT_TRUE(platform.log->contains("Updated snippet cue 'standup' conflicts with 'T-a' — disabling the old one"));

    // Updating to its own cue conflicts with nothing.
    store->snippetWrites = 0;
    service.updateSnippet(store->snippetList[1]);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true}));
    EXPECT_EQ(store->snippetWrites, 1);
}

// Only an enabled saved text or mode takes its cue from another: editing a switched-off one must
// not silence the enabled one that answers the cue.
TEST_F(SnippetServiceTest, OnlyAnEnabledEditTakesTheCue) {
    for (const bool editedEnabled : {true, false}) {
        SCOPED_TRACE(editedEnabled ? "edited text enabled" : "edited text disabled");
        store->snippetList = {snippet("a", "standup"), snippet("b", "notes", editedEnabled)};
        auto edited = store->snippetList[1];
        edited.cue = "standup";
        service.updateSnippet(edited);
        EXPECT_EQ(enabled(), (std::vector<bool>{!editedEnabled, editedEnabled}));
        service.addSnippet(snippet("c", "standup", editedEnabled));
        EXPECT_EQ(enabled(), (std::vector<bool>{!editedEnabled, false, editedEnabled}));

        store->modeList = {mode("m", "email style"), mode("n", "other", editedEnabled)};
        service.updateRewriteMode(mode("n", "email style", editedEnabled));
        EXPECT_EQ(modesEnabled(), (std::vector<bool>{!editedEnabled, editedEnabled}));
    }
}

// A saved text or mode the next load would leave out is never stored.
TEST_F(SnippetServiceTest, RefusesWhatTheLoaderWouldDrop) {
    store->snippetList = {snippet("a", "standup")};
    auto huge = snippet("big", "big");
    huge.content.assign(100 * 1024, 'x');
    service.addSnippet(huge);
    huge.id = "a";
    service.updateSnippet(huge);
    ASSERT_EQ(store->snippetList.size(), 1u);
    EXPECT_EQ(store->snippetList[0].content, "content of a");
    EXPECT_EQ(store->snippetWrites, 0);
    EXPECT_TRUE(platform.log->contains("Did not save the saved text 'big': This saved text is too large to keep"));

    auto largest = snippet("edge", "edge");
    largest.content.assign(SettingsLimits::kMaxSnippetBytes - largest.title.size() - largest.cue.size(), 'x');
    service.addSnippet(largest);
    EXPECT_EQ(store->snippetList.size(), 2u);

    RewriteMode bigMode = mode("m", "cue");
    bigMode.prompt.assign(SettingsLimits::kMaxRewriteModeBytes, 'p');
    service.addRewriteMode(bigMode);
    EXPECT_TRUE(store->modeList.empty());

    store->modeList.assign(SettingsLimits::kMaxRewriteModes, mode("x", std::nullopt));
    service.addRewriteMode(mode("one-too-many", std::nullopt));
    EXPECT_EQ(store->modeList.size(), SettingsLimits::kMaxRewriteModes);
    EXPECT_TRUE(platform.log->contains("Did not save the rewrite mode 'one-too-many': at most 200 are kept"));
}

TEST_F(SnippetServiceTest, EmptyCuesAreNoConflict) {
    store->snippetList = {snippet("a", "")};
    service.addSnippet(snippet("b", "   "));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true}));
}

TEST_F(SnippetServiceTest, UpdateOfAnIdNoLongerStoredChangesNothing) {
    store->snippetList = {snippet("a", "standup")};
    service.updateSnippet(snippet("gone", "standup"));
    EXPECT_EQ(enabled(), (std::vector<bool>{true}));
    EXPECT_EQ(store->snippetWrites, 0);
}

TEST_F(SnippetServiceTest, ToggleAndDelete) {
    store->snippetList = {snippet("a", "x"), snippet("b", "y"), snippet("a", "z")};
    service.toggleSnippet("a");
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true}));
    service.toggleSnippet("unknown");
    EXPECT_EQ(store->snippetWrites, 1);
    service.deleteSnippet("a");
    ASSERT_EQ(store->snippetList.size(), 1u);
    EXPECT_EQ(store->snippetList[0].id, "b");
    service.deleteSnippet("unknown");  // still writes, as a delete always did
    EXPECT_EQ(store->snippetWrites, 3);
}

TEST_F(SnippetServiceTest, LastUseStampKeepsAnEditMadeSinceTheMatch) {
    store->snippetList = {snippet("a", "standup")};
    const auto matched = *service.matchSnippet("standup");
    store->snippetList[0].content = "edited meanwhile";
    const auto when = platform.clock->wallNow();
    service.markSnippetUsed(matched.id, when);
    EXPECT_EQ(store->snippetList[0].content, "edited meanwhile");
    EXPECT_EQ(store->snippetList[0].lastUsed, when);
    service.markSnippetUsed("deleted", when);
    EXPECT_EQ(store->snippetWrites, 1);
}

TEST_F(SnippetServiceTest, ModeConflictsSwitchEveryOtherOffInOneWrite) {
    store->modeList = {mode("a", "email style"), mode("b", "email style"), mode("c", "email style", false),
                       mode("d", std::nullopt), mode("e", std::string())};
    service.addRewriteMode(mode("new", "Email Style "));
    EXPECT_EQ(modesEnabled(), (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_EQ(store->modeWrites, 1) << "the conflict and the addition in one write";
    EXPECT_TRUE(platform.log->contains("Rewrite mode cue 'email style' conflicts with 'N-b' — disabling the old one"));

    // Cue-less and empty-cue modes take no part in conflicts.
    store->modeWrites = 0;
    service.addRewriteMode(mode("x", std::string()));
    service.updateRewriteMode(mode("d", std::nullopt));
    EXPECT_EQ(store->modeWrites, 2);
    EXPECT_TRUE(store->modeList[4].isEnabled);

    // Updating an unknown mode changes nothing, a conflict included.
    store->modeWrites = 0;
    service.updateRewriteMode(mode("gone", "email style"));
    EXPECT_EQ(store->modeWrites, 0);
    EXPECT_TRUE(store->modeList[5].isEnabled);
}

TEST_F(SnippetServiceTest, ChangesFromAnotherThreadRunOnTheMainLoopInOrder) {
    store->snippetList = {snippet("a", "standup")};
    std::thread worker([&] {
        service.toggleSnippet("a");
        service.addSnippet(snippet("b", "notes"));
    });
    worker.join();
    EXPECT_EQ(store->snippetWrites, 0);  // nothing ran on the worker
    platform.loop->runUntilIdle();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true}));
}

TEST(SnippetServiceOverAppState, WritesSaveTheDocumentAndAnnounceIt) {
    platform::memory::MemoryPlatform platform;
    AppState state;
    int announced = 0;
    auto& center = platform::Platform::notifications();
    platform::ObserverRegistration observer(
        center, center.addObserver(std::string(NotificationName::appSettingsChanged),
                                   [&](const platform::Notification&) { ++announced; }));
    SnippetService service({std::make_shared<AppStateLibraryStore>(state), nullptr, {}});
    service.installDefaultLibrary();
    service.installDefaultLibrary();  // once per service
    EXPECT_EQ(state.settings().snippets.size(), 8u);
    EXPECT_EQ(state.settings().rewriteModes.size(), 6u);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(platform.defaults->numberForKey("VantrelDefaultSnippetLibraryVersion"), 3.0);
    EXPECT_EQ(platform.defaults->numberForKey("VantrelDefaultInstalledStyleLibraryVersion"), 1.0);

    const auto stored = AppSettings::load();
    EXPECT_EQ(stored.snippets, state.settings().snippets);
    EXPECT_EQ(service.matchSnippet("meeting notes", "org.any")->title, "Meeting Notes");
}

// An import (another process) writes new saved texts and modes; an edit, toggle or cue stamp made
// before the application re-reads the file changes only its own record and keeps the imported ones.
TEST(SnippetServiceOverAppState, AListEditRightAfterAnImportKeepsTheImportedRecords) {
    platform::memory::MemoryPlatform platform;
    AppState state;
    SnippetService service({std::make_shared<AppStateLibraryStore>(state), nullptr, {}});
    service.addSnippet(snippet("a", "standup"));
    service.addSnippet(snippet("b", "notes"));
    service.addRewriteMode(mode("m", "pirate"));

    AppSettings imported = AppSettings::load();
    imported.snippets[1].content = "imported content";
    imported.snippets.push_back(snippet("c", "imported"));
    imported.rewriteModes.push_back(mode("n", "legal"));
    imported.save();  // by another process: this state has not re-read the file

    service.toggleSnippet("a");
    service.markSnippetUsed("b", platform.clock->wallNow());
    service.updateRewriteMode(mode("m", "pirate talk"));

    const AppSettings stored = AppSettings::load();
    ASSERT_EQ(stored.snippets.size(), 3u);
    EXPECT_FALSE(stored.snippets[0].isEnabled);
    EXPECT_EQ(stored.snippets[1].content, "imported content") << "the stamp wrote only the stamp";
    EXPECT_TRUE(stored.snippets[1].lastUsed);
    EXPECT_EQ(stored.snippets[2].id, "c");
    ASSERT_EQ(stored.rewriteModes.size(), 2u);
    EXPECT_EQ(stored.rewriteModes[0].voiceCue, "pirate talk");
    EXPECT_EQ(stored.rewriteModes[1].id, "n");
    EXPECT_EQ(state.settings().snippets, stored.snippets);
}

// Another process (an import) changed the stored lists since this one read them: the limit is judged,
// and the default library installed, on the lists as stored when they are written.
TEST(SnippetServiceOverAppState, ListWritesWorkOnTheListsAsStored) {
    platform::memory::MemoryPlatform platform;
    AppState state;
    AppSettings imported = AppSettings::load();
    imported.snippets = {snippet("users", "my own cue")};
    imported.save();
    SnippetService service({std::make_shared<AppStateLibraryStore>(state), nullptr, {}});
    service.installDefaultLibrary();
    auto stored = AppSettings::load();
    ASSERT_EQ(stored.snippets.size(), 9u);
    EXPECT_EQ(stored.snippets[0].id, "users");

    imported = stored;
    while (imported.snippets.size() < SettingsLimits::kMaxSnippets)
        imported.snippets.push_back(
            snippet("i" + std::to_string(imported.snippets.size()), "cue " + std::to_string(imported.snippets.size())));
    imported.save();
    ASSERT_EQ(state.settings().snippets.size(), 9u) << "not re-read yet";
    service.addSnippet(snippet("one-too-many", "late"));
    stored = AppSettings::load();
    EXPECT_EQ(stored.snippets.size(), SettingsLimits::kMaxSnippets);
    EXPECT_EQ(stored.snippets.back().id, "i999");
    EXPECT_TRUE(platform.log->contains("Did not save the saved text 'one-too-many': at most 1000 are kept"));
}

}  // namespace
}  // namespace vantrel
