#include "ui/library/model/SnippetEditModel.h"

#include "app/AppState.h"
#include "app/SettingsLimits.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

namespace vantrel::library {
namespace {

Snippet stored(std::string id, std::string title, std::string cue, bool enabled = true) {
    Snippet s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.cue = std::move(cue);
    s.content = "c";
    s.isEnabled = enabled;
    return s;
}

TEST(SnippetCueTester, Table) {
    const std::vector<Snippet> library{stored("self", "Mine", "my signature"), stored("off", "Old", "standup", false),
                                       stored("other", "Sign-off", "best wishes"),
                                       stored("caps", "Caps", "Quick Note"),
                                       stored("long", "Long one", "one two three four five six seven")};
    const std::string forty = "abcdefghij abcdefghij abcdefghij abcdefg";  // 40 characters, 4 words
    struct Case {
        const char* name;
        std::string cue;
        std::optional<std::string> editing;
        std::string message;
        bool success;
    };
    const std::vector<Case> cases{
        {"blank", "   \n", {}, "Enter a short cue first.", false},
        {"its own cue while editing", " My Signature ", std::string("self"), "\"my signature\" will match as a short cue; long dictation stays protected.", true},
        {"its own cue when creating", "my signature", {}, "Already used by \"Mine\".", false},
        {"a disabled one is no conflict", "standup", {}, "\"standup\" will match as a short cue; long dictation stays protected.", true},
        {"a stored cue in capitals never matches", "quick note", {}, "\"quick note\" will match as a short cue; long dictation stays protected.", true},
        {"conflict reported before length", "one two three four five six seven", {}, "Already used by \"Long one\".", false},
        {"40 characters pass", forty, {}, "\"" + forty + "\" will match as a short cue; long dictation stays protected.", true},
        {"41 characters", forty + "x", {}, "This cue is long; use a shorter phrase for safer matching.", false},
        {"6 words pass, double spaces count once", "a  b c d e f", {}, "\"a  b c d e f\" will match as a short cue; long dictation stays protected.", true},
        {"7 words", "a b c d e f g", {}, "This cue is long; use a shorter phrase for safer matching.", false},
    };
    for (const auto& c : cases) {
        const auto r = testSnippetCue(c.cue, library, c.editing);
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.isSuccess, c.success) << c.name;
    }
}

struct EditFixture {
    ExternalApp remembered;
    ExternalApp frontmost;
    SnippetEditModel::Dependencies deps() {
        SnippetEditModel::Dependencies d;
        d.storedSnippets = [] { return std::vector<Snippet>{}; };
        d.refreshExternalApp = [this] { return remembered; };
        d.frontmostApp = [this] { return frontmost; };
        d.resolvePreview = [](const std::string& c) { return c == "{{clipboard}}" ? std::string() : "R:" + c; };
        d.makeId = [] { return std::string("NEW-ID"); };
        return d;
    }
};

TEST(SnippetEditModel, NewSheetAndSaveBuilder) {
    EditFixture f;
    SnippetEditModel m(std::nullopt, f.deps());
    EXPECT_EQ(m.sheetTitle(), "New Saved Text");
    EXPECT_EQ(m.category, SnippetCategory::general);
    EXPECT_TRUE(m.appScopeAll);
    EXPECT_FALSE(m.canSave());
    m.title = " T ";
    m.setCue("  My Signature  ");
    EXPECT_FALSE(m.canSave());
    m.content = " ";  // only spaces still counts as filled
    EXPECT_TRUE(m.canSave());
    m.appScopeAll = false;  // "Specific apps" with none chosen stores no list
    const auto s = m.buildSnippet();
    EXPECT_EQ(s.id, "NEW-ID");
    EXPECT_EQ(s.title, " T ");
    EXPECT_EQ(s.cue, "my signature");
    EXPECT_EQ(s.content, " ");
    EXPECT_TRUE(s.isEnabled);
    EXPECT_FALSE(s.lastUsed);
    EXPECT_FALSE(s.enabledAppBundleIDs);
}

TEST(SnippetEditModel, EditingKeepsIdentityAndUsage) {
    EditFixture f;
    auto original = stored("X", "Title", "cue", false);
    original.lastUsed = platform::WallTime{} + std::chrono::hours(5);
    original.enabledAppBundleIDs = std::vector<std::string>{};
    SnippetEditModel m(original, f.deps());
    EXPECT_EQ(m.sheetTitle(), "Edit Saved Text");
    EXPECT_TRUE(m.appScopeAll);  // an empty list opens as "All apps"
    m.title = "Renamed";
    const auto s = m.buildSnippet();
    EXPECT_EQ(s.id, "X");
    EXPECT_FALSE(s.isEnabled);
    EXPECT_EQ(s.lastUsed, original.lastUsed);
    EXPECT_FALSE(s.enabledAppBundleIDs);
}

TEST(SnippetEditModel, CueChangeClearsTheTestResult) {
    EditFixture f;
    SnippetEditModel m(std::nullopt, f.deps());
    m.testCue();
    EXPECT_EQ(m.cueTestResult()->message, "Enter a short cue first.");
    m.setCue("x");
    EXPECT_FALSE(m.cueTestResult());
}

TEST(SnippetEditModel, ScopeEditing) {
    EditFixture f;
    auto original = stored("X", "T", "c");
    original.enabledAppBundleIDs = std::vector<std::string>{"org.b", "Org.B"};
    SnippetEditModel m(original, f.deps());
    EXPECT_FALSE(m.appScopeAll);
    m.newAppBundleID = "  \n";
    EXPECT_FALSE(m.canAddManualBundleID());
    m.newAppBundleID = "  org.a \n";
    m.addManualBundleID();
    EXPECT_EQ(m.newAppBundleID, "");
    m.newAppBundleID = "org.a";
    m.addManualBundleID();  // already there: one row
    EXPECT_EQ(m.selectedAppBundleIDs(), (std::vector<std::string>{"Org.B", "org.a", "org.b"}));

    m.refreshExternalApp();
    EXPECT_EQ(m.frontmostAppButtonTitle(), "Switch to a target app once, then return here");
    EXPECT_FALSE(m.frontmostAppButtonEnabled());
    f.remembered = {"org.gedit", "Text Editor"};
    m.refreshExternalApp();
    EXPECT_EQ(m.frontmostAppButtonTitle(), "Add Text Editor (org.gedit)");
    m.addFrontmostApp();
    m.removeBundleID("org.b");
    EXPECT_EQ(m.selectedAppBundleIDs(), (std::vector<std::string>{"Org.B", "org.a", "org.gedit"}));

    // "All apps" hides the list but keeps it; Save stores none.
    m.appScopeAll = true;
    EXPECT_FALSE(m.buildSnippet().enabledAppBundleIDs);
    m.appScopeAll = false;
    EXPECT_EQ(m.buildSnippet().enabledAppBundleIDs->size(), 3u);
}

TEST(SnippetEditModel, PreviewAndItsScopeLine) {
    EditFixture f;
    SnippetEditModel m(std::nullopt, f.deps());
    m.content = "{{clipboard}}";
    EXPECT_EQ(m.previewText(), "Add saved text content to preview what Vantrel will paste.");
    m.content = "Hi";
    EXPECT_EQ(m.previewText(), "R:Hi");

    m.refreshExternalApp();
    EXPECT_EQ(m.previewScopeStatus(), "Previewing saved text content.");
    f.frontmost = {"org.vantrel", "Vantrel"};
    EXPECT_EQ(m.previewScopeStatus(), "Active in all apps. Previewing content for Vantrel.");
    f.remembered = {"org.gedit", "Text Editor"};
    m.refreshExternalApp();
    m.appScopeAll = false;
    EXPECT_EQ(m.previewScopeStatus(), "Not active in Text Editor. Previewing content anyway.");
    m.newAppBundleID = "org.gedit";
    m.addManualBundleID();
    EXPECT_EQ(m.previewScopeStatus(), "Active in Text Editor. Previewing content for Text Editor.");
}

// The sheet redraws its preview on every keystroke: the application's preview must neither show
// what was copied (a password) nor read the clipboard on the GUI thread.
TEST(SnippetEditModel, ApplicationPreviewLeavesTheClipboardPlaceholderAsWritten) {
    platform::memory::MemoryPlatform platform;
    auto pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    pasteboard->putContentFromAnotherApp({{{"UTF8_STRING", {'h', 'u', 'n', 't', 'e', 'r', '2'}, "UTF8_STRING", 8}}});
    platform::Platform::update([&](platform::Services& s) { s.pasteboard = pasteboard; });
    AppState state;
    SnippetEditModel m(std::nullopt, SnippetEditModel::standardDependencies(state));
    m.content = "password: {{clipboard}}";
    EXPECT_EQ(m.previewText(), "password: {{clipboard}}");
}

// What a load would leave out cannot be saved, and the sheet says why.
TEST(SnippetEditModel, RefusesWhatTheNextLaunchWouldLeaveOut) {
    EditFixture f;
    SnippetEditModel m(std::nullopt, f.deps());
    m.title = "T";
    m.setCue("cue");
    m.content.assign(SettingsLimits::kMaxSnippetBytes - 4, 'x');  // title and cue take the rest
    EXPECT_TRUE(m.canSave());
    EXPECT_FALSE(m.limitProblem());
    m.content += "x";
    EXPECT_FALSE(m.canSave());
    EXPECT_EQ(m.limitProblem(), "This saved text is too large to keep: its text may hold at most 64 KB in all.");

    auto full = f.deps();
    full.storedSnippets = [] { return std::vector<Snippet>(SettingsLimits::kMaxSnippets, stored("s", "S", "s")); };
    SnippetEditModel adding(std::nullopt, full);
    adding.title = "T";
    adding.setCue("cue");
    adding.content = "c";
    EXPECT_EQ(adding.limitProblem(), "Vantrel keeps at most 1000 saved texts; delete one before adding another.");
    SnippetEditModel editing(stored("s", "S", "s"), full);
    EXPECT_TRUE(editing.canSave());
}

}  // namespace
}  // namespace vantrel::library
