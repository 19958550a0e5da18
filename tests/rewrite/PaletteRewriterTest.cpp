#include "rewrite/PaletteRewriter.h"

#include "RewriteFakes.h"
#include "dictation/ClipboardService.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingKeyEvents.h"
#include "platform/memory/SettableAccessibility.h"
#include "platform/memory/SettableWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::testing;

namespace {

constexpr const char* kSelection = "we need to ship the new release on friday and tell the whole team about it";
constexpr const char* kAnswer = "We must ship the new release on Friday and tell the whole team about it.";
const RunningApplication kEditorApp{"org.example.Editor", "Editor", 42, false};
// The desktop named no window: the application is all there is to go by.
const PaletteTarget kEditor{kEditorApp, std::nullopt};

struct FakeClipboard final : RewriteClipboard {
    std::vector<std::string> calls;  // "replace:<text>", "paste:<text>", "copy:<text>"
    std::vector<std::string> replacedSelections;
    PasteResult pasteResult = PasteResult::ok();
    PasteResult copyResult = PasteResult::ok();
    bool selectionInPlace = true;
    void replaceSelection(const std::string& text, const std::string& selected, Window, ReplaceCompletion done,
                          NotKept) override {
        calls.push_back("replace:" + text);
        replacedSelections.push_back(selected);
        Platform::mainQueue().async([done, r = pasteResult, in = selectionInPlace] { done(r, r.success && in); });
    }
    void paste(const std::string& text, ClipboardHandling, Window, Completion done, NotKept) override {
        calls.push_back("paste:" + text);
        Platform::mainQueue().async([done, r = pasteResult] { done(r); });
    }
    void copyForManualPaste(const std::string& text, Completion done) override {
        calls.push_back("copy:" + text);
        Platform::mainQueue().async([done, r = copyResult] { done(r); });
    }
};

// Activation that the window manager may refuse to honour.
struct StubbornWorkspace final : Workspace {
    std::optional<RunningApplication> front;
    bool honoursActivation = true;
    std::vector<RunningApplication> activations;
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    std::unique_ptr<WorkspaceActivationObserver> observeActivations(std::function<void(const RunningApplication&)>) override {
        return nullptr;
    }
    bool activate(const RunningApplication& app) override {
        activations.push_back(app);
        if (honoursActivation) front = app;
        return true;
    }
    std::optional<WindowId> activeWindow() override { return std::nullopt; }
    bool activateWindow(WindowId) override { return false; }
    std::optional<WindowFrame> windowFrame(WindowId) override { return std::nullopt; }
};

class PaletteRewriterTest : public ::testing::Test {
protected:
    memory::MemoryPlatform platform;
    std::shared_ptr<FakeSystemModel> system = std::make_shared<FakeSystemModel>();
    std::shared_ptr<FakeLocalModel> local = std::make_shared<FakeLocalModel>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<StubbornWorkspace> workspace = std::make_shared<StubbornWorkspace>();
    bool sandboxed = false;
    AppSettings settings;
    std::shared_ptr<RewriteService> service = RewriteService::make(
        {system, local, [](std::string_view t, const IntelligenceContext&) { return std::string(t); },
         [this] { return settings; }, nullptr, nullptr});
    std::shared_ptr<PaletteRewriter> palette = PaletteRewriter::make(
        {service, clipboard, workspace, [this] { return sandboxed; }});
    RewriteMode mode{"m1", "Formal", "Make it formal", std::nullopt, true, "sparkles"};

    void SetUp() override {
        local->available = true;
        local->answer = kAnswer;
        workspace->front = RunningApplication{"com.vantrel.Vantrel", "Vantrel", 7, false};
    }

    std::optional<PaletteResult> run(std::function<void(PaletteRewriter::Completion)> start) {
        std::optional<PaletteResult> result;
        start([&](PaletteResult r) {
            EXPECT_FALSE(result) << "completes once";
            result = r;
        });
        platform.loop->advance(Duration{1});
        return result;
    }
    std::optional<PaletteResult> action(std::optional<std::string> selection,
                                        PaletteRewriter::Target target = kEditor) {
        return run([&](auto done) { palette->paletteRewrite(RewriteAction::fixWriting, selection, target, done); });
    }
    std::optional<PaletteResult> modeRun(std::optional<std::string> selection,
                                         PaletteRewriter::Target target = kEditor) {
        return run([&](auto done) { palette->paletteRewriteMode(mode, selection, target, done); });
    }
};

TEST_F(PaletteRewriterTest, MessageMatrix) {
    const PasteResult refused = PasteResult::failed(PasteError::noAccessibilityPermission);
    const PasteResult copyFailed = PasteResult::failed(PasteError::clipboardCopyFailed);
    struct Case {
        const char* name;
        bool isMode;
        std::optional<std::string> selection;
        std::string lastText;
        bool aiAvailable;
        PasteResult paste;
        PasteResult copy;
        bool sandbox;
        PaletteResult expected;
        std::vector<std::string> calls;
    };
    const std::string s = kSelection, a = kAnswer;
    const std::vector<Case> cases = {
        {"replace",
         false,
         s,
         "",
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"Rewrote: Fix Writing", true},
         {"replace:" + a}},
        {"replace refused, copied",
         false,
         s,
         "",
         true,
         refused,
         PasteResult::ok(),
         false,
         {"Rewrote text copied", true},
         {"replace:" + a, "copy:" + a}},
        {"replace refused, copy failed",
         false,
         s,
         "",
         true,
         refused,
         copyFailed,
         false,
         {"Rewrite failed", false},
         {"replace:" + a, "copy:" + a}},
        {"nothing to rewrite",
         false,
         "  \n",
         "",
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"Select text to rewrite", false},
         {}},
        {"blank selection pastes the last text",
         false,
         " \n ",
         s,
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"Rewrote: Fix Writing", true},
         {"paste:" + a}},
        {"last text in a sandbox",
         false,
         std::nullopt,
         s,
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         true,
         {"Rewrote text copied", true},
         {"paste:" + a}},
        {"mode replace",
         true,
         s,
         "",
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"Rewrote: Formal", true},
         {"replace:" + a}},
        // A mode that cannot run says so and leaves the text and the clipboard alone.
        {"mode without AI on a selection",
         true,
         s,
         "",
         false,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"This mode needs an AI model \u2014 nothing was changed", false},
         {}},
        {"mode without AI on the last text",
         true,
         std::nullopt,
         s,
         false,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"This mode needs an AI model \u2014 nothing was changed", false},
         {}},
        {"mode paste and copy failed",
         true,
         std::nullopt,
         s,
         true,
         refused,
         copyFailed,
         false,
         {"Rewrite mode could not be applied", false},
         {"paste:" + a, "copy:" + a}},
        {"mode with nothing",
         true,
         std::nullopt,
         "",
         true,
         PasteResult::ok(),
         PasteResult::ok(),
         false,
         {"Select text to rewrite", false},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->calls.clear();
        workspace->activations.clear();
        clipboard->pasteResult = c.paste;
        clipboard->copyResult = c.copy;
        sandboxed = c.sandbox;
        local->available = c.aiAvailable;
        service->setLastPolishedText(c.lastText);
        const auto result = c.isMode ? modeRun(c.selection) : action(c.selection);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.expected);
        EXPECT_EQ(clipboard->calls, c.calls);
        const bool pasted = !c.calls.empty() && c.calls.front().rfind("copy:", 0) != 0;
        EXPECT_EQ(workspace->activations.size(), pasted ? 1u : 0u) << "activation only before a paste";
    }
}

TEST_F(PaletteRewriterTest, NoRewriteMeansNoActivationAndNoClipboard) {
    local->answer = "We need to ship the new release on Friday and tell the whole team about it!";  // cosmetic
    EXPECT_EQ(action(kSelection), (PaletteResult{"No changes made", false}));
    EXPECT_EQ(modeRun(kSelection), (PaletteResult{"Rewrite mode could not be applied", false}));
    EXPECT_TRUE(clipboard->calls.empty());
    EXPECT_TRUE(workspace->activations.empty());
}

TEST_F(PaletteRewriterTest, TheLogSaysWhetherTheSelectionWasReplaced) {
    const std::string selection = std::string("  ") + kSelection + "\n";
    action(selection);
    EXPECT_EQ(clipboard->replacedSelections, std::vector<std::string>{selection})
        << "the selection as the application has it";
    EXPECT_TRUE(platform.log->contains("[INFO] Palette rewrite replaced selected text: Fix Writing"));

    clipboard->selectionInPlace = false;
    EXPECT_EQ(action(selection), (PaletteResult{"Rewrote: Fix Writing", true}));
    EXPECT_TRUE(
        platform.log->contains("[INFO] Palette rewrite pasted at the cursor (the selection was gone): Fix Writing"));
}

TEST_F(PaletteRewriterTest, UnderSafeModeAModeSaysWhyAndTouchesNothing) {
    settings.safeModeEnabled = true;  // the local model is on disk and would answer
    EXPECT_EQ(
        modeRun(kSelection),
        (PaletteResult{"This mode needs Vantrel AI, which Safe Mode turns off \u2014 nothing was changed", false}));
    EXPECT_TRUE(clipboard->calls.empty());
    EXPECT_TRUE(workspace->activations.empty());
    action(kSelection);
    EXPECT_TRUE(local->calls.empty()) << "actions fall back to the rule-based rewrite";
}

TEST_F(PaletteRewriterTest, TargetThatStaysBehindGetsACopyNotAPaste) {
    workspace->honoursActivation = false;
    EXPECT_EQ(action(kSelection), (PaletteResult{"Rewrote text copied", true}));
    EXPECT_EQ(clipboard->calls, (std::vector<std::string>{"copy:" + std::string(kAnswer)}));
    EXPECT_TRUE(platform.log->contains("[INFO] Paste-time activation: frontmostAfter=com.vantrel.Vantrel"));
}

TEST_F(PaletteRewriterTest, ActivationWaitsOnlyForATarget) {
    std::optional<PaletteResult> result;
    palette->paletteRewrite(RewriteAction::fixWriting, std::string(kSelection), std::nullopt,
                            [&](PaletteResult r) { result = r; });
    platform.loop->runUntilIdle();
    EXPECT_EQ(result, (PaletteResult{"Rewrote: Fix Writing", true})) << "no settling wait without a target";
    EXPECT_TRUE(platform.log->contains("[INFO] Paste-time activation: target=nil, frontmostBefore=com.vantrel.Vantrel"));

    result.reset();
    palette->paletteRewrite(RewriteAction::fixWriting, std::string(kSelection), kEditor,
                            [&](PaletteResult r) { result = r; });
    platform.loop->runUntilIdle();
    EXPECT_FALSE(result);
    platform.loop->advance(Duration{0.15});
    EXPECT_EQ(result, (PaletteResult{"Rewrote: Fix Writing", true}));
}

// The palette over the real clipboard service and the in-memory desktop, with a model that
// answers kAnswer.
struct RealClipboard {
    memory::MemoryPlatform platform;
    std::shared_ptr<memory::MemoryPasteboard> pasteboard = std::make_shared<memory::MemoryPasteboard>();
    std::shared_ptr<memory::RecordingKeyEvents> keys = std::make_shared<memory::RecordingKeyEvents>();
    std::shared_ptr<memory::SettableWorkspace> workspace = std::make_shared<memory::SettableWorkspace>(platform.loop);
    std::shared_ptr<memory::SettableAccessibility> accessibility = std::make_shared<memory::SettableAccessibility>();
    std::shared_ptr<RewriteService> service;
    std::shared_ptr<PaletteRewriter> palette;
    AppSettings settings;
    std::vector<std::string> notices;  // the titles of the notices shown

    RealClipboard() {
        Platform::update([&](Services& s) {
            s.pasteboard = pasteboard;
            s.keyEvents = keys;
            s.workspace = workspace;
            s.accessibility = accessibility;
        });
        pasteboard->putContentFromAnotherApp(memory::textContent("user's clipboard"));
        auto local = std::make_shared<FakeLocalModel>();
        local->available = true;
        local->answer = kAnswer;
        service = RewriteService::make({nullptr, local, nullptr, [this] { return settings; }, nullptr, nullptr});
        palette =
            PaletteRewriter::make({service, makeRewriteClipboard(ClipboardService::make()), workspace, nullptr, nullptr,
                                   [this](const std::string& title, const std::string&) { notices.push_back(title); }});
    }
    std::optional<PaletteResult> fixWriting(PaletteRewriter::Target target,
                                            std::optional<std::string> selection = std::string(kSelection)) {
        std::optional<PaletteResult> result;
        palette->paletteRewrite(RewriteAction::fixWriting, selection, std::move(target),
                                [&](PaletteResult r) { result = r; });
        platform.loop->advance(Duration{3});
        return result;
    }
};

// With the real clipboard service: a replacement refused for want of the accessibility
// permission ends in a copy that its pending restore never overwrites.
TEST(PaletteRewriterClipboard, FallbackCopyOutlivesTheRestore) {
    RealClipboard desktop;
    desktop.accessibility->setTrusted(false);
    EXPECT_EQ(desktop.fixWriting(kEditor), (PaletteResult{"Rewrote text copied", true}));
    EXPECT_EQ(desktop.pasteboard->string(), kAnswer);
    EXPECT_TRUE(desktop.platform.log->contains(
        "[ERROR] Failed to replace selected text from palette: Accessibility permission required to paste"));
}

// What the clipboard held cannot come back after the result is put back (its owner stopped
// answering, or answered for only part of it): the user is shown it as a dictation shows it, before
// the clipboard is taken, whether the result replaces a selection or is the last dictation
// rewritten and pasted with "Preserve content". The result itself still goes in.
TEST(PaletteRewriterClipboard, AClipboardThatCannotComeBackIsShownNotOnlyLogged) {
    struct Case {
        const char* name;
        bool onSelection;
        PasteboardContent answeredBefore;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"a selection replaced, nothing answered", true, {}, {"Clipboard Not Kept"}},
        {"a selection replaced, its text answered", true, memory::textContent("copied"), {"Clipboard Partly Kept"}},
        {"the last dictation pasted, nothing answered", false, {}, {"Clipboard Not Kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealClipboard desktop;
        desktop.settings.clipboardHandling = ClipboardHandling::preserveContent;
        desktop.service->setLastPolishedText(kSelection);
        auto copied = memory::textContent("copied");
        copied.representations.push_back({"image/png", {0x89, 'P', 'N', 'G'}, "image/png", 8});
        desktop.pasteboard->putContentFromSilentApp(copied, c.answeredBefore);
        const auto changes = desktop.pasteboard->changeCount();
        bool toldFirst = false;
        desktop.keys->setOnPost([&](const memory::RecordingKeyEvents::Posted&) {
            toldFirst = !desktop.notices.empty();
            desktop.pasteboard->readByAnotherApp();
        });
        const auto result =
            desktop.fixWriting(kEditor, c.onSelection ? std::optional<std::string>(kSelection) : std::nullopt);
        EXPECT_EQ(result, (PaletteResult{"Rewrote: Fix Writing", true}));
        EXPECT_EQ(desktop.notices, c.notices);
        EXPECT_TRUE(toldFirst) << "told after the keys went out";
        EXPECT_GT(desktop.pasteboard->changeCount(), changes);
    }
}

// Text selected in a terminal is its output: the result goes to the clipboard, with the message
// that says it is there, and nothing is typed at the prompt (where a Return would run it), nor is
// the terminal's selection taken. An ordinary window whose selection has gone still gets the paste.
TEST(PaletteRewriterClipboard, ATerminalsSelectionIsCopiedNeverTypedAtItsPrompt) {
    constexpr WindowId kWindow = 0x2200004;
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "a terminal" : "an editor whose selection has gone");
        RealClipboard desktop;
        RunningApplication front{"xterm", "XTerm", 31, terminal};
        if (terminal) front.pasteKeys = PasteKeys::shiftInsert;
        desktop.workspace->setFrontmost(front);
        desktop.workspace->addWindow(kWindow, {0, 0, 400, 100});
        desktop.workspace->setActiveWindow(kWindow);
        desktop.pasteboard->setSelectedText(terminal ? std::optional<std::string>(kSelection) : std::nullopt);
        desktop.keys->setOnPost([&](const memory::RecordingKeyEvents::Posted&) {
            desktop.pasteboard->readByAnotherApp();
            desktop.pasteboard->selectionReadByAnotherApp();
        });
        const PaletteResult expected{terminal ? "Rewrote text copied" : "Rewrote: Fix Writing", true};
        EXPECT_EQ(desktop.fixWriting(PaletteTarget{front, kWindow}), expected);
        EXPECT_EQ(desktop.keys->posted().size(), terminal ? 0u : 1u);
        EXPECT_EQ(desktop.pasteboard->string(), terminal ? kAnswer : "user's clipboard");
        if (terminal) EXPECT_EQ(desktop.pasteboard->selectedText(), kSelection) << "the terminal's selection stays";
        EXPECT_FALSE(desktop.platform.log->contains("[ERROR]"));
    }
}

// Two windows of one program (two processes of it, or one with two windows): the result goes
// into the window whose selection was read, or nowhere. It never goes to the other window, and no
// key reaches that one, not even the delete key of a replacement; a result that could not go in is
// copied and the message says so.
TEST(PaletteRewriterClipboard, TheResultGoesIntoTheWindowWhoseSelectionWasReadOrNowhere) {
    constexpr WindowId kFirst = 0x1600003, kSecond = 0x1800003;
    enum class Meanwhile { nothing, refusesActivation, closed, userGoesBack };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        PaletteResult result;
        std::vector<WindowId> keysInto;
    };
    const Case cases[] = {
        {"the first window is in front: the second comes back and gets it",
         Meanwhile::nothing,
         {"Rewrote: Fix Writing", true},
         {kSecond, kSecond}},
        {"the window manager does not bring it back", Meanwhile::refusesActivation, {"Rewrote text copied", true}, {}},
        {"the window was closed", Meanwhile::closed, {"Rewrote text copied", true}, {}},
        {"the user goes back to the first window while the keys wait",
         Meanwhile::userGoesBack,
         {"Rewrote text copied", true},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealClipboard desktop;
        auto& workspace = desktop.workspace;
        auto& keys = desktop.keys;
        auto& pasteboard = desktop.pasteboard;
        const RunningApplication tk{"Tk", "Tk", 0, false};  // Tk names no process
        workspace->setFrontmost(tk);
        workspace->addWindow(kFirst, {0, 0, 400, 100});
        workspace->addWindow(kSecond, {0, 200, 400, 100});
        workspace->setActiveWindow(kFirst);
        pasteboard->setSelectedText(std::string(kSelection));  // held by the second window
        std::vector<WindowId> keysInto;
        keys->setOnPost([&](const memory::RecordingKeyEvents::Posted&) {
            keysInto.push_back(workspace->activeWindow().value_or(0));
            pasteboard->readByAnotherApp();
        });
        if (c.meanwhile == Meanwhile::refusesActivation)
            workspace->setWindowActivation(memory::SettableWorkspace::WindowActivation::deferred);
        if (c.meanwhile == Meanwhile::closed) workspace->removeWindow(kSecond);
        if (c.meanwhile == Meanwhile::userGoesBack) {
            keys->setHeldModifiers(ModifierFlag::option | ModifierFlag::shift);
            desktop.platform.loop->asyncAfter(Duration{0.3}, [&] {
                workspace->setActiveWindow(kFirst);
                keys->setHeldModifiers(0);
            });
        }
        EXPECT_EQ(desktop.fixWriting(PaletteTarget{tk, kSecond}), c.result);
        EXPECT_EQ(keysInto, c.keysInto) << "the delete key and the paste, only into the second window";
        EXPECT_EQ(pasteboard->string(), c.result.message == "Rewrote text copied" ? kAnswer : "user's clipboard");
        EXPECT_TRUE(workspace->activations().empty()) << "never activated by program";
    }
}

}  // namespace
