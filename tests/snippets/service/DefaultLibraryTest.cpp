#include "LibraryStoreFake.h"

#include "platform/memory/MemoryPlatform.h"
#include "snippets/CueMatching.h"
#include "snippets/DefaultLibrary.h"
#include "snippets/service/SnippetService.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel {
namespace {

using namespace defaultlibrary;
using testing::MemoryLibraryStore;

Snippet stored(std::string cue, bool enabled = true) {
    Snippet s;
    s.id = "user-" + cue;
    s.title = "Mine " + cue;
    s.cue = std::move(cue);
    s.content = "x";
    s.isEnabled = enabled;
    return s;
}

std::vector<std::string> cuesOf(const std::vector<Snippet>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.cue + (s.isEnabled ? "" : "(off)"));
    return out;
}

std::vector<std::string> defaultCues(std::initializer_list<std::string_view> except = {}) {
    std::vector<std::string> out;
    for (const auto& d : kDefaultSnippets)
        if (std::find(except.begin(), except.end(), d.cue) == except.end()) out.emplace_back(d.cue);
    return out;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DefaultLibraryData, CountsCuesAndIds) {
    EXPECT_EQ(kDefaultSnippets.size(), 8u);
    EXPECT_EQ(kLegacyDefaultCues.size(), 23u);
    EXPECT_EQ(rewriteModeTemplates().size(), 19u);
    std::set<std::string_view> ids;
    for (const auto& t : kRewriteModeTemplates) {
        EXPECT_EQ(t.id.substr(0, 9), "template-");
        EXPECT_EQ(cues::cueKey(t.voiceCue), t.voiceCue);
        ids.insert(t.id);
    }
    EXPECT_EQ(ids.size(), 19u);
    for (const auto& d : kDefaultSnippets) EXPECT_EQ(cues::cueKey(d.cue), d.cue);
    for (auto id : kDefaultRewriteModeIds) EXPECT_TRUE(ids.count(id)) << id;
    // The trailing spaces of the templates are part of what is pasted.
    EXPECT_NE(std::string(kDefaultSnippets[1].content).find("1. \n2. \n3. \n"), std::string::npos);
}

struct StartState {
    const char* name;
    int version;  // of the saved-text library; 0: never installed
    std::vector<Snippet> before;
    std::vector<std::string> after;  // cues, "(off)" when switched off
    std::vector<std::string> logged;
    bool written;
};

TEST(DefaultSnippetInstall, StartStates) {
    const std::vector<StartState> cases{
        {"first start", 0, {}, defaultCues(), {"[INFO] Installed 8 default snippets"}, true},
        {"everything deleted after the install stays empty", 3, {}, {}, {}, false},
        {"version 3 with a list: untouched", 3, {stored("mine")}, {"mine"}, {}, false},
        {"upgrade: legacy cues off, missing defaults appended", 0,
         {stored("lgtm"), stored("cal", false), stored("LGTM")},
         joined({"lgtm(off)", "cal(off)", "LGTM"}, defaultCues()),
         {"[INFO] Disabled 1 legacy default snippets on v3 install", "[INFO] Added 8 new default snippets"}, true},
        {"upgrade: a default cue in use is not added", 2, {stored("standup", false)},
         joined({"standup(off)"}, defaultCues({"standup"})), {"[INFO] Added 7 new default snippets"}, true},
        {"upgrade: nothing to add still stores the version", 2,
         [] {
             std::vector<Snippet> all;
             for (const auto& d : kDefaultSnippets) all.push_back(stored(std::string(d.cue)));
             return all;
         }(),
         defaultCues(), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::memory::MemoryPlatform platform;
        auto store = std::make_shared<MemoryLibraryStore>();
        store->snippetList = c.before;
        if (c.version) store->versions[std::string(kSnippetLibraryVersionKey)] = c.version;
        SnippetService service({store, nullptr, {}});
        service.installDefaultSnippets();
        EXPECT_EQ(cuesOf(store->snippetList), c.after);
        EXPECT_EQ(store->snippetWrites, c.written ? 1 : 0);
        EXPECT_EQ(store->libraryVersion(kSnippetLibraryVersionKey), 3);
        std::vector<std::string> logged;
        for (const auto& line : platform.log->lines())
            if (line.line.find("default snippets") != std::string::npos) logged.push_back(line.line);
        ASSERT_EQ(logged.size(), c.logged.size());
        for (std::size_t i = 0; i < logged.size(); ++i) EXPECT_NE(logged[i].find(c.logged[i]), std::string::npos) << logged[i];
    }
}

TEST(DefaultSnippetInstall, DefaultsAreFreshEachTime) {
    platform::memory::MemoryPlatform platform;
    auto store = std::make_shared<MemoryLibraryStore>();
    SnippetService service({store, nullptr, {}});
    service.installDefaultSnippets();
    const auto& first = store->snippetList.front();
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_EQ(first.title, "Signature");
    EXPECT_TRUE(first.isEnabled);
    EXPECT_FALSE(first.lastUsed);
    EXPECT_FALSE(first.enabledAppBundleIDs);
    std::set<std::string> ids;
    for (const auto& s : store->snippetList) ids.insert(s.id);
    EXPECT_EQ(ids.size(), 8u);
}

TEST(DefaultRewriteModeInstall, StartStates) {
    struct Case {
        const char* name;
        int version;
        std::vector<RewriteMode> before;
        std::size_t added;
    };
    const std::vector<Case> cases{
        {"first start", 0, {}, 6},
        {"a mode named like a template, any capitals", 0, {RewriteMode{"mine", "PLAIN English", "p", {}, true, "x"}}, 5},
        {"a mode with a template's id", 0, {RewriteMode{"template-slack-update", "Other", "p", {}, false, "x"}}, 5},
        {"installed once already, no modes", 1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::memory::MemoryPlatform platform;
        auto store = std::make_shared<MemoryLibraryStore>();
        store->modeList = c.before;
        if (c.version) store->versions[std::string(kRewriteModeLibraryVersionKey)] = c.version;
        SnippetService service({store, nullptr, {}});
        service.installDefaultRewriteModes();
        EXPECT_EQ(store->modeList.size(), c.before.size() + c.added);
        EXPECT_EQ(store->modeWrites, c.added ? 1 : 0);
        EXPECT_EQ(store->libraryVersion(kRewriteModeLibraryVersionKey), 1);
        EXPECT_EQ(platform.log->contains("Installed " + std::to_string(c.added) + " default rewrite modes"), c.added > 0);
    }
}

TEST(DefaultRewriteModeInstall, KeepsTheDefaultOrderAndTheirCues) {
    platform::memory::MemoryPlatform platform;
    auto store = std::make_shared<MemoryLibraryStore>();
    SnippetService service({store, nullptr, {}});
    service.installDefaultRewriteModes();
    ASSERT_EQ(store->modeList.size(), kDefaultRewriteModeIds.size());
    for (std::size_t i = 0; i < kDefaultRewriteModeIds.size(); ++i) EXPECT_EQ(store->modeList[i].id, kDefaultRewriteModeIds[i]);
    EXPECT_EQ(service.matchRewriteMode("Plain English.")->id, "template-plain-english");
}

}  // namespace
}  // namespace vantrel
