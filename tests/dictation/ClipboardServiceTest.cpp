#include "dictation/ClipboardService.h"

#include "dictation/PasteChord.h"
#include "dictation/PasteFailureNotice.h"
#include "platform/memory/LaggingQueues.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingKeyEvents.h"
#include "platform/memory/SettableAccessibility.h"
#include "platform/memory/SettableWorkspace.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

PasteOptions pasteOptions(bool secret, std::optional<bool> editableTarget) {
    PasteOptions options;
    options.secret = secret;
    options.editableTarget = editableTarget;
    return options;
}

PasteboardContent textAndImage(const std::string& text) {
    PasteboardContent c = textContent(text);
    c.representations.push_back({"image/png", {0x89, 'P', 'N', 'G', 0, 1, 2, 3}, "image/png", 8});
    c.representations.push_back({"text/html", {'<', 'b', '>'}, "text/html", 8});
    return c;
}

class ClipboardServiceTest : public testing::Test {
protected:
    MemoryPlatform platform;
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<RecordingKeyEvents> keys = std::make_shared<RecordingKeyEvents>();
    std::shared_ptr<SettableWorkspace> workspace = std::make_shared<SettableWorkspace>(platform.loop);
    std::shared_ptr<SettableAccessibility> accessibility = std::make_shared<SettableAccessibility>();
    std::shared_ptr<ClipboardService> service = ClipboardService::make();

    // The focused application: fetches the clipboard this long after a paste chord (none: never).
    std::optional<double> targetReadsAfter = 0.05;
    std::vector<std::optional<std::string>> pastedTexts;
    std::vector<PasteResult> results;

    void SetUp() override {
        Platform::update([&](Services& s) {
            s.pasteboard = pasteboard;
            s.keyEvents = keys;
            s.workspace = workspace;
            s.accessibility = accessibility;
        });
        workspace->setFrontmost(RunningApplication{"com.apple.TextEdit", "TextEdit", 42, false});
        accessibility->setFocused(FocusedElement{AccessibilityRole::textArea, "text", "", true});
        keys->setOnPost([this](const RecordingKeyEvents::Posted& posted) {
            if (posted.keyCode != VirtualKey::v || !targetReadsAfter) return;
            platform.loop->asyncAfter(Duration{*targetReadsAfter},
                                      [this] { pastedTexts.push_back(pasteboard->readByAnotherApp().text()); });
        });
    }

    ClipboardService::Completion record() {
        return [this](PasteResult r) { results.push_back(r); };
    }
    int logged(const std::string& text) {
        int n = 0;
        for (const auto& l : platform.log->lines()) n += l.line.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(ClipboardServiceTest, PreserveContentPutsEveryTypeBackAfterTheTargetFetchedTheText) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    targetReadsAfter = 1.0;  // a slow target: the saved content must wait for it
    service->paste("B", ClipboardHandling::preserveContent, record());
    EXPECT_TRUE(results.empty());  // never completes inside the call
    platform.loop->advance(Duration{1.0});
    EXPECT_EQ(pasteboard->string(), "B");
    EXPECT_TRUE(results.empty());
    platform.loop->advance(Duration{0.1});
    ASSERT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"B"}));
    platform.loop->advance(Duration{0.3});
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    EXPECT_EQ(service->previousClipboardContent(), "A");
    EXPECT_FALSE(service->hasPendingRestore());
    ASSERT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(keys->posted()[0], (RecordingKeyEvents::Posted{VirtualKey::v, ModifierFlag::command, 0}));
}

// Another program fetching the paste's text (a clipboard manager, a paste elsewhere) is no fetch
// of the window the keys went to: nothing is put back before the window itself fetches it.
TEST_F(ClipboardServiceTest, AnotherProgramsFetchIsNoFetchOfThePastesWindow) {
    static constexpr WindowId kWindow = 0x400001, kAnotherProgram = 0x800001;
    workspace->addWindow(kWindow, {0, 0, 400, 300});
    workspace->setActiveWindow(kWindow);
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    targetReadsAfter.reset();
    keys->setOnPost([this](const RecordingKeyEvents::Posted&) {
        platform.loop->asyncAfter(Duration{0.05}, [this] { pasteboard->readByAnotherApp(kAnotherProgram); });
        platform.loop->asyncAfter(Duration{1.0}, [this] {
            pastedTexts.push_back(pasteboard->readByWindow(kWindow).text());
        });
    });
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{0.9});
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(pasteboard->string(), "B");
    platform.loop->advance(Duration{0.2});
    ASSERT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"B"}));
    platform.loop->advance(Duration{0.3});
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
}

TEST_F(ClipboardServiceTest, OtherHandlingsLeaveTheTextOnTheClipboard) {
    struct Case {
        ClipboardHandling handling;
        PasteboardContent before;
    } cases[] = {
        {ClipboardHandling::dontModify, textAndImage("A")},
        {ClipboardHandling::clearBeforePaste, textAndImage("A")},
        {ClipboardHandling::preserveContent, {}},  // nothing saved, nothing to restore
    };
    for (const auto& c : cases) {
        pasteboard->putContentFromAnotherApp(c.before);
        results.clear();
        service->paste("B", c.handling, record());
        platform.loop->advance(Duration{3});
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        EXPECT_EQ(pasteboard->contents(), textContent("B"));
    }
}

// The space a paste takes before it is for the field's cursor only: what stays on the clipboard
// for the user's own paste elsewhere is the text as History has it. A manual paste left for the
// user is the paste itself, with its space.
TEST_F(ClipboardServiceTest, WhatStaysOnTheClipboardIsTheTextWithoutItsLeadingSpace) {
    accessibility->setTextBeforeCaret(std::string("Done."));
    auto options = pasteOptions(false, true);
    options.separateFromPrecedingText = true;
    for (const auto handling : {ClipboardHandling::dontModify, ClipboardHandling::clearBeforePaste}) {
        pastedTexts.clear();
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        service->paste("Next one.", handling, record(), options);
        platform.loop->advance(Duration{3});
        EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{" Next one."}));
        EXPECT_EQ(pasteboard->contents(), textContent("Next one."));
        EXPECT_FALSE(service->hasPendingRestore());
    }
    // Two pastes in a row: each leaves its own text, never the one before.
    pastedTexts.clear();
    service->paste("First.", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{0.1});
    service->paste("Second.", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{" First.", " Second."}));
    EXPECT_EQ(pasteboard->contents(), textContent("Second."));
    EXPECT_EQ(service->previousClipboardContent(), "First.");

    // The rewrite shortcut's copy right after such a paste keeps that text, and gives it back.
    service->paste("Third.", ClipboardHandling::dontModify, record(), options);
    std::optional<std::string> selected;
    keys->setOnPost([this](const RecordingKeyEvents::Posted& posted) {
        if (posted.keyCode == VirtualKey::v)
            platform.loop->asyncAfter(Duration{0.05}, [this] { pasteboard->readByAnotherApp(); });
        if (posted.keyCode == VirtualKey::c)
            platform.loop->asyncAfter(Duration{0.05},
                                      [this] { pasteboard->putContentFromAnotherApp(textContent("Done.")); });
    });
    platform.loop->advance(Duration{0.12});  // fetched, its clean-up still to come
    ASSERT_TRUE(service->hasPendingRestore());
    service->readSelectedText([&](SelectedText s) { selected = s.text; });
    platform.loop->advance(Duration{3});
    EXPECT_EQ(selected, "Done.");
    EXPECT_EQ(pasteboard->contents(), textContent("Third."));

    keys->setOnPost(nullptr);  // nobody takes it: left for a manual paste into that field
    options.editableTarget.reset();
    service->paste("Fourth.", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::pasteNotReceived));
    EXPECT_EQ(pasteboard->string(), " Fourth.");
}

// Nothing to paste (a dictation wholly taken back): no key, no write, and what Vantrel knows stands
// before the cursor is still its last paste.
TEST_F(ClipboardServiceTest, AnEmptyPasteChangesNothing) {
    workspace->addWindow(0x100, {0, 0, 400, 300});
    workspace->setActiveWindow(0x100);
    accessibility->setTextBeforeCaret(std::nullopt);  // a Tk entry: nothing told
    auto options = pasteOptions(false, true);
    options.separateFromPrecedingText = true;
    service->paste("The report is done.", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    const auto changes = pasteboard->changeCount();
    const auto posted = keys->posted().size();

    service->paste("", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.back(), PasteResult::ok());
    EXPECT_EQ(keys->posted().size(), posted);
    EXPECT_EQ(pasteboard->changeCount(), changes);

    service->paste("Thank you.", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"The report is done.", " Thank you."}));
}

TEST_F(ClipboardServiceTest, WaitsForTheUsersModifiersBeforeTheChord) {
    keys->setHeldModifiers(ModifierFlag::option);
    platform.loop->asyncAfter(Duration{0.3}, [this] { keys->setHeldModifiers(0); });
    service->paste("B", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{0.29});
    EXPECT_TRUE(keys->posted().empty());
    platform.loop->advance(Duration{0.5});
    ASSERT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(keys->posted()[0].heldWhenPosted, 0u);
}

TEST_F(ClipboardServiceTest, ModifierWaitIsBounded) {
    keys->setHeldModifiers(ModifierFlag::option | ModifierFlag::shift);
    service->paste("B", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{0.9});
    EXPECT_TRUE(keys->posted().empty());
    platform.loop->advance(Duration{0.2});
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(logged("[WARNING] Modifier keys still held; sending the keystroke anyway"), 1);

    // Withdrawn while the keys were still down (a shortcut of Vantrel's pressed meanwhile): the
    // wait gives up, nothing is sent, and the log does not say it was.
    bool withdrawn = false;
    platform.loop->asyncAfter(Duration{0.5}, [&] { withdrawn = true; });
    PasteOptions options;
    options.proceed = [&] { return !withdrawn; };
    service->paste("C", ClipboardHandling::dontModify, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(logged("[WARNING] Modifier keys still held; sending the keystroke anyway"), 1);
}

// Each family gets the keys it pastes with; the xterm family pastes PRIMARY, so it holds the text
// too (and a secret is taken back from it once delivered).
// Whatever the family, the user's own selection (PRIMARY, which the xterm family pastes from) is
// theirs again once the paste is over, and a secret is left in neither.
TEST_F(ClipboardServiceTest, EachTerminalFamilyGetsItsOwnPasteKeys) {
    struct Case {
        const char* name;
        bool terminal;
        PasteKeys keys;
        std::uint16_t keyCode;
        std::uint64_t modifiers;
    };
    const Case cases[] = {
        {"an editor", false, PasteKeys::controlV, VirtualKey::v, ModifierFlag::command},
        {"VTE, Konsole, kitty, alacritty", true, PasteKeys::controlShiftV, VirtualKey::v,
         ModifierFlag::command | ModifierFlag::shift},
        {"a terminal of no known family", true, PasteKeys::controlV, VirtualKey::insert, ModifierFlag::shift},
        {"xterm, urxvt", true, PasteKeys::shiftInsert, VirtualKey::insert, ModifierFlag::shift},
        {"Kate (Konsole's part in a panel)", true, PasteKeys::controlShiftVInPanel, VirtualKey::v,
         ModifierFlag::command | ModifierFlag::shift},
    };
    for (const auto& c : cases) {
        for (const bool secret : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (secret ? " (secret)" : ""));
            pasteboard->setSelectedText(std::string("the user's own selection"));
            RunningApplication front{"com.example.App", "App", 7, c.terminal};
            front.pasteKeys = c.keys;
            workspace->setFrontmost(front);
            keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
                platform.loop->asyncAfter(Duration{0.05}, [&, posted] {
                    pastedTexts.push_back(posted.keyCode == VirtualKey::insert ? pasteboard->selectionReadByAnotherApp()
                                                                               : pasteboard->readByAnotherApp().text());
                });
            });
            results.clear();
            pastedTexts.clear();
            service->paste("ls -la", ClipboardHandling::dontModify, record(), pasteOptions(secret, true));
            const auto before = keys->posted().size();
            platform.loop->advance(Duration{1});
            ASSERT_EQ(keys->posted().size(), before + 1);
            EXPECT_EQ(keys->posted().back().keyCode, c.keyCode);
            EXPECT_EQ(keys->posted().back().modifiers, c.modifiers);
            EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"ls -la"}));
            EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
            EXPECT_EQ(pasteboard->selectedText(), "the user's own selection");
            platform.loop->advance(Duration{3});
        }
    }
}

TEST_F(ClipboardServiceTest, PasteThatNobodyTookFailsAndLeavesTheText) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    targetReadsAfter.reset();
    service->paste("B", ClipboardHandling::preserveContent, record(), pasteOptions(false, false));
    platform.loop->advance(Duration{1.5});
    EXPECT_TRUE(results.empty());
    platform.loop->advance(Duration{1.0});
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::failed(PasteError::pasteNotReceived)}));
    EXPECT_EQ(pasteboard->string(), "B");
    EXPECT_FALSE(service->hasPendingRestore());
    EXPECT_EQ(logged("[WARNING] Paste was not received by any text field"), 1);
}

TEST_F(ClipboardServiceTest, EditableTargetThatDidNotFetchGetsTheContentBackAtTheDeadline) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    targetReadsAfter.reset();
    service->paste("B", ClipboardHandling::preserveContent, record(), pasteOptions(false, true));
    platform.loop->advance(Duration{2.0});
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    // The caller's answer decided it: a paste never waits for accessibility on the main thread.
    EXPECT_EQ(accessibility->askedProcess(), -1);
}

// Kate with Konsole's terminal in a panel beside its document: Ctrl+Shift+V pastes in the panel
// and does nothing in the document, Ctrl+V pastes in the document and reaches the panel's shell as
// a ^V. Where the accessibility service tells which part has the keyboard, that part's keys go out
// alone. Where it does not, the panel's go first and the document's follow when nothing fetched the
// text in time; a fetch since the panel's keys is the one paste, whenever it comes.
TEST_F(ClipboardServiceTest, AWindowWithATerminalPanelGetsTheKeysOfThePartWithTheKeyboard) {
    constexpr auto kPanelKeys = ModifierFlag::command | ModifierFlag::shift;
    constexpr auto kDocumentKeys = ModifierFlag::command;
    const double wait = ClipboardService::kPanelFetchWait.count();
    struct Case {
        const char* name;
        std::optional<bool> terminalHasFocus;  // what the accessibility service says
        std::uint64_t pastingKeys;             // the keys that paste where the keyboard is (0: none)
        double fetchAfter;                     // how long the part with the keyboard takes to fetch
        std::vector<std::uint64_t> sent;
        std::vector<PasteResult> results;
    };
    const Case cases[] = {
        {"the panel, as the service says", true, kPanelKeys, 0.05, {kPanelKeys}, {PasteResult::ok()}},
        {"the document, as the service says", false, kDocumentKeys, 0.05, {kDocumentKeys}, {PasteResult::ok()}},
        {"the panel, unknown", std::nullopt, kPanelKeys, 0.05, {kPanelKeys}, {PasteResult::ok()}},
        {"the document, unknown", std::nullopt, kDocumentKeys, 0.05, {kPanelKeys, kDocumentKeys}, {PasteResult::ok()}},
        {"the panel, unknown, fetching late",
         std::nullopt,
         kPanelKeys,
         wait + 0.3,
         {kPanelKeys, kDocumentKeys},
         {PasteResult::ok()}},
        {"neither pastes",
         std::nullopt,
         0,
         0.05,
         {kPanelKeys, kDocumentKeys},
         {PasteResult::failed(PasteError::pasteNotReceived)}},
    };
    RunningApplication kate{"kate", "kate", 7, true};
    kate.pasteKeys = PasteKeys::controlShiftVInPanel;
    workspace->setFrontmost(kate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accessibility->setTerminalHasFocus(c.terminalHasFocus);
        std::vector<std::uint64_t> sent;
        std::vector<double> sentAt;
        const auto start = platform.clock->now();
        keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
            sent.push_back(posted.modifiers);
            sentAt.push_back(platform.clock->secondsSince(start));
            if (posted.modifiers != c.pastingKeys) return;
            platform.loop->asyncAfter(Duration{c.fetchAfter},
                                      [this] { pastedTexts.push_back(pasteboard->readByAnotherApp().text()); });
        });
        results.clear();
        pastedTexts.clear();
        const auto questions = accessibility->terminalQuestions();
        service->paste("B", ClipboardHandling::dontModify, record(), pasteOptions(false, true));
        platform.loop->advance(Duration{5});
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(pastedTexts.size(), c.pastingKeys ? 1u : 0u);
        EXPECT_EQ(pasteboard->string(), "B");
        EXPECT_EQ(accessibility->terminalQuestions(), questions + 1) << "asked once per paste";
        if (sent.size() == 2) EXPECT_NEAR(sentAt[1] - sentAt[0], wait, 0.05);
    }
    // Another application is never asked.
    keys->setOnPost([](const RecordingKeyEvents::Posted&) {});
    workspace->setFrontmost(RunningApplication{"com.apple.TextEdit", "TextEdit", 42, false});
    const auto questions = accessibility->terminalQuestions();
    service->paste("C", ClipboardHandling::dontModify, record(), pasteOptions(false, true));
    platform.loop->advance(Duration{3});
    EXPECT_EQ(accessibility->terminalQuestions(), questions);
}

// A window busy with other work (a loaded machine) handles its keys late, and until it has, what
// they do there is still to come: the waits count from its answer to the question asked after the
// keys, not from the keys. Kate's panel, where it is unknown which part has the keyboard, gets the
// document's keys only once the window handled the panel's and nothing asked for the text since
// (a ^V would reach the panel's shell after its paste), and an editor's paste is not taken for
// done (the clipboard given back under it) before the editor has read the keys. A window that
// never handles them has its paste still to come: it fails only once the window is gone (here
// closed 6 s after the keys), the text left for the user.
TEST_F(ClipboardServiceTest, AWindowBusyWithOtherWorkIsTimedFromWhenItHandledTheKeys) {
    constexpr auto kPanelKeys = ModifierFlag::command | ModifierFlag::shift;
    constexpr auto kDocumentKeys = ModifierFlag::command;
    constexpr WindowId kWindow = 0x400001;
    constexpr double kClosedAfter = 6.0;
    const auto closed = PasteResult::failed(PasteError::targetWindowClosed);
    struct Case {
        const char* name;
        bool kate;                              // else an editor, its field known to take text
        double handlesAfter;                    // how late the window handles its keys (and answers)
        std::uint64_t pastingKeys;              // the keys that paste where the keyboard is
        std::optional<double> listsTypesAfter;  // after handling them, before the fetch
        double fetchAfter;                      // after handling them
        std::vector<std::uint64_t> sent;
        PasteResult result;
        double decidedAfter;  // from the first keys
    };
    const Case cases[] = {
        {"Kate's panel, busy", true, 1.0, kPanelKeys, std::nullopt, 0.05, {kPanelKeys}, PasteResult::ok(), 1.05},
        {"Kate's document, busy",
         true,
         1.0,
         kDocumentKeys,
         std::nullopt,
         0.05,
         {kPanelKeys, kDocumentKeys},
         PasteResult::ok(),
         2.55},
        {"Kate's panel listing the types, fetching late",
         true,
         0.1,
         kPanelKeys,
         0.1,
         0.9,
         {kPanelKeys},
         PasteResult::ok(),
         1.0},
        {"Kate, never handling them", true, -1, kPanelKeys, std::nullopt, 0.05, {kPanelKeys}, closed, kClosedAfter},
        {"an editor, busy", false, 2.0, kDocumentKeys, 0.02, 0.05, {kDocumentKeys}, PasteResult::ok(), 2.05},
        {"an editor, never handling them",
         false,
         -1,
         kDocumentKeys,
         std::nullopt,
         0.05,
         {kDocumentKeys},
         closed,
         kClosedAfter},
    };
    RunningApplication kate{"kate", "kate", 7, true};
    kate.pasteKeys = PasteKeys::controlShiftVInPanel;
    accessibility->setStatus(FocusQuery::Status::timedOut);  // busy too, as Kate is
    workspace->setActiveWindow(kWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace->setFrontmost(c.kate ? kate : RunningApplication{"com.apple.TextEdit", "TextEdit", 42, false});
        workspace->setWindowAnswersAfter(c.handlesAfter < 0 ? Duration::max() : Duration{c.handlesAfter});
        workspace->addWindow(kWindow, {0, 0, 400, 300});
        workspace->setActiveWindow(kWindow);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        std::vector<std::uint64_t> sent;
        const auto start = platform.clock->now();
        keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
            sent.push_back(posted.modifiers);
            if (c.handlesAfter < 0 && sent.size() == 1)
                platform.loop->asyncAfter(Duration{kClosedAfter}, [&] { workspace->removeWindow(kWindow); });
            if (c.handlesAfter < 0 || posted.modifiers != c.pastingKeys) return;
            if (c.listsTypesAfter)
                platform.loop->asyncAfter(Duration{c.handlesAfter + *c.listsTypesAfter},
                                          [this] { pasteboard->typesListedByAnotherApp(); });
            platform.loop->asyncAfter(Duration{c.handlesAfter + c.fetchAfter},
                                      [this] { pastedTexts.push_back(pasteboard->readByAnotherApp().text()); });
        });
        results.clear();
        pastedTexts.clear();
        std::optional<double> decidedAt;
        service->paste(
            "B", ClipboardHandling::preserveContent,
            [&](PasteResult r) {
                results.push_back(r);
                decidedAt = platform.clock->secondsSince(start);
            },
            pasteOptions(false, true));
        platform.loop->advance(Duration{8});
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(results, std::vector<PasteResult>{c.result});
        ASSERT_TRUE(decidedAt);
        // The keys go out a moment after the call (the clipboard settles first); a closed window
        // is looked for every half second.
        EXPECT_NEAR(*decidedAt, c.decidedAfter,
                    c.result.success ? 0.1 : ClipboardService::kGoneCheckInterval.count() + 0.1);
        if (c.result.success) {
            EXPECT_EQ(pastedTexts, std::vector<std::optional<std::string>>{"B"}) << "the text, not what it replaced";
            EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
        } else {
            EXPECT_EQ(pasteboard->string(), "B") << "the text stays for a manual paste";
        }
    }
    EXPECT_EQ(logged("[WARNING] The window has not handled the paste keys yet"), 2);
    EXPECT_EQ(logged("[WARNING] The window the paste keys went to closed before it handled them"), 2);
    EXPECT_EQ(logged("Which part of the window has the keyboard is unknown (no answer in time)"), 4);
    // What the dictation then tells the user, with the keys that paste there.
    EXPECT_EQ(pasteFailureNotice(PasteError::pasteNotReceived, false, pasteChord(kate.pasteKeys).keys).message,
              "No text field took the paste. The text is on the clipboard: press Ctrl+Shift+V in the terminal panel "
              "(Ctrl+V elsewhere) to paste it.");
}

// A window answers from any event loop, one run inside its key handler too: a program that keeps
// its window alive while the handler works (a progress display) answers at once and reads the
// text only once the handler returns, seconds later. While its program is at work the paste waits
// for that read as for a stopped window, and says so when a stopped window's would; the user's
// content comes back only after the read, or once the wait the user was told of ends unread. A
// program at rest has done what its keys did and is decided at the deadline, as ever, and so is
// one whose focused element accessibility says takes no text.
TEST_F(ClipboardServiceTest, AProgramStillAtWorkOnItsPasteKeysIsWaitedForUntilItReadsTheText) {
    constexpr WindowId kWindow = 0x500001;
    const auto notReceived = PasteResult::failed(PasteError::pasteNotReceived);
    struct Case {
        const char* name;
        std::optional<bool> editable;
        double workFor;                    // from the keys; 0: at rest from its answer on
        std::optional<double> readsAfter;  // from the keys
        PasteResult result;
        double decidedAfter;  // from the keys
        bool toldWaiting;
        const char* clipboardAfter;  // "A": the user's content back; "B": the text left for a manual paste
    };
    const Case cases[] = {
        {"at work 2 s, then reads", true, 2.0, 2.0, PasteResult::ok(), 2.0, false, "A"},
        {"at work 5 s, then reads", std::nullopt, 5.0, 5.0, PasteResult::ok(), 5.0, true, "A"},
        {"at work 5 s, then rests without reading", true, 5.0, std::nullopt, notReceived, 5.0, true, "A"},
        {"at work 2 s, then rests without reading", std::nullopt, 2.0, std::nullopt, notReceived, 2.0, false, "B"},
        {"at rest, nothing known of its field", std::nullopt, 0, std::nullopt, notReceived, 1.55, false, "B"},
        {"at work, its focus taking no text", false, 5.0, std::nullopt, notReceived, 1.55, false, "B"},
    };
    workspace->setWindowAnswersAfter(Duration{0.05});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace->addWindow(kWindow, {0, 0, 400, 300});
        workspace->setActiveWindow(kWindow);
        workspace->setProgramActivity(
            kWindow, c.workFor > 0 ? Workspace::ProgramActivity::atWork : Workspace::ProgramActivity::atRest);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        std::optional<double> keysAt, decidedAt, toldAt;
        pastedTexts.clear();
        keys->setOnPost([&](const RecordingKeyEvents::Posted&) {
            keysAt = platform.clock->secondsSince(MonotonicTime{});
            if (c.workFor > 0)
                platform.loop->asyncAfter(Duration{c.workFor}, [&] {
                    workspace->setProgramActivity(kWindow, Workspace::ProgramActivity::atRest);
                });
            if (c.readsAfter)
                platform.loop->asyncAfter(Duration{*c.readsAfter},
                                          [&] { pastedTexts.push_back(pasteboard->readByWindow(kWindow).text()); });
        });
        results.clear();
        PasteOptions options = pasteOptions(false, c.editable);
        options.stalled = [&] { toldAt = platform.clock->secondsSince(MonotonicTime{}); };
        service->paste(
            "B", ClipboardHandling::preserveContent,
            [&](PasteResult r) {
                results.push_back(r);
                decidedAt = platform.clock->secondsSince(MonotonicTime{});
            },
            options);
        platform.loop->advance(Duration{8});
        ASSERT_TRUE(keysAt && decidedAt);
        EXPECT_EQ(results, std::vector<PasteResult>{c.result});
        // A program at rest is seen so a look after the change; a read is taken at the next look.
        EXPECT_NEAR(*decidedAt - *keysAt, c.decidedAfter, 0.1);
        EXPECT_EQ(toldAt.has_value(), c.toldWaiting);
        if (toldAt) {
            EXPECT_NEAR(*toldAt - *keysAt, ClipboardService::kWindowAnswerLimit.count(), 0.1);
        }
        if (c.readsAfter) {
            EXPECT_EQ(pastedTexts, std::vector<std::optional<std::string>>{"B"}) << "the text, not what it replaced";
        }
        if (std::string(c.clipboardAfter) == "A") {
            EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
        } else {
            EXPECT_EQ(pasteboard->string(), "B");
        }
        EXPECT_EQ(service->stalledPastes(), 0u);
        workspace->removeWindow(kWindow);
    }
    EXPECT_EQ(logged("The window handled the paste keys, but its program is still at work"), 4);
    EXPECT_EQ(logged("[WARNING] The window's program is still at work on the paste keys"), 2);
    EXPECT_EQ(logged("The window read its paste; what the clipboard held before comes back"), 1);
    EXPECT_EQ(logged("The window did not read its paste; what the clipboard held before comes back"), 1);
    EXPECT_EQ(logged("[WARNING] The window's program responded but took nothing from the paste"), 1);
}

// The document is an ordinary field: a dictation there after a sentence goes in with its space.
// The panel hands its line to a shell, and where it is unknown which part has the keyboard, no
// space either.
TEST_F(ClipboardServiceTest, OnlyTheDocumentBesideATerminalPanelGetsALeadingSpace) {
    RunningApplication kate{"kate", "kate", 7, true};
    kate.pasteKeys = PasteKeys::controlShiftVInPanel;
    workspace->setFrontmost(kate);
    accessibility->setTextBeforeCaret(std::string("Done."));
    keys->setOnPost([this](const RecordingKeyEvents::Posted&) {
        platform.loop->asyncAfter(Duration{0.05},
                                  [this] { pastedTexts.push_back(pasteboard->readByAnotherApp().text()); });
    });
    for (const std::optional<bool> terminal :
         {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
        accessibility->setTerminalHasFocus(terminal);
        pastedTexts.clear();
        auto options = pasteOptions(false, true);
        options.separateFromPrecedingText = true;
        service->paste("Next one.", ClipboardHandling::dontModify, record(), options);
        platform.loop->advance(Duration{3});
        ASSERT_FALSE(pastedTexts.empty());
        EXPECT_EQ(pastedTexts.front(), terminal == false ? " Next one." : "Next one.");
    }
}

// While the panel's keys wait for a fetch the keyboard may go to a window of their own (a dialog)
// or the window close: the document's keys would go astray, so none go, and the text is left.
TEST_F(ClipboardServiceTest, NoDocumentKeysOnceThePanelsKeysTookTheKeyboardElsewhere) {
    RunningApplication kate{"kate", "kate", 7, true};
    kate.pasteKeys = PasteKeys::controlShiftVInPanel;
    workspace->setFrontmost(kate);
    workspace->setActiveWindow(0x400001);
    targetReadsAfter.reset();
    keys->setOnPost([&](const RecordingKeyEvents::Posted&) {
        platform.loop->asyncAfter(Duration{0.1}, [&] { workspace->setActiveWindow(0x400090); });
    });
    service->paste("B", ClipboardHandling::dontModify, record(), pasteOptions(false, true));
    platform.loop->advance(Duration{5});
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::failed(PasteError::pasteNotReceived)}));
    EXPECT_EQ(pasteboard->string(), "B");
}

// Keys an application took for another command (Ctrl+Shift+V opens a dialog in an editor) move the
// keyboard to a window of their own, or close the window: an editable field that fetched nothing
// then took no paste, and the user is told, the text left for a manual paste.
TEST_F(ClipboardServiceTest, AnEditableTargetWhoseKeysOpenedAnotherWindowTookNoPaste) {
    constexpr WindowId kEditor = 0x400001, kDialog = 0x400090;
    targetReadsAfter.reset();
    for (const std::optional<WindowId> after : {std::optional<WindowId>(kDialog), std::optional<WindowId>()}) {
        workspace->setActiveWindow(kEditor);
        keys->setOnPost([&](const RecordingKeyEvents::Posted&) {
            platform.loop->asyncAfter(Duration{0.1}, [&] { workspace->setActiveWindow(after); });
        });
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        results.clear();
        service->paste("B", ClipboardHandling::preserveContent, record(), pasteOptions(false, true));
        platform.loop->advance(Duration{2.0});
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::failed(PasteError::pasteNotReceived)}));
        EXPECT_EQ(pasteboard->string(), "B");
    }
    EXPECT_EQ(logged("The paste keys took the keyboard to another window"), 2);
}

TEST_F(ClipboardServiceTest, UnknownTargetThatDidNotFetchIsAFailureEvenWhenAccessibilityWouldSayEditable) {
    targetReadsAfter.reset();
    service->paste("B", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::failed(PasteError::pasteNotReceived)}));
    EXPECT_EQ(accessibility->askedProcess(), -1);
}

// Keys that went out while a key was still down (the wait for it gave up) went to that key's grab:
// an editable field is no evidence then, only the target fetching the text is.
TEST_F(ClipboardServiceTest, KeysSentWhileAKeyWasStillDownCountOnlyWhenFetched) {
    struct Case {
        const char* name;
        double keysDownFor;
        bool fetches;
        PasteResult result;
    };
    const Case cases[] = {
        {"keys up in time, nothing fetched", 0.5, false, PasteResult::ok()},
        {"keys down past the wait, nothing fetched", 1.5, false, PasteResult::failed(PasteError::pasteNotReceived)},
        {"keys down past the wait, fetched", 1.5, true, PasteResult::ok()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard->putContentFromAnotherApp(textContent("A"));
        targetReadsAfter = c.fetches ? std::optional(0.05) : std::nullopt;
        keys->setOtherKeyDown(true);
        platform.loop->asyncAfter(Duration{c.keysDownFor}, [this] { keys->setOtherKeyDown(false); });
        results.clear();
        service->paste("B", ClipboardHandling::preserveContent, record(), pasteOptions(false, true));
        platform.loop->advance(Duration{4});
        EXPECT_EQ(results, std::vector<PasteResult>{c.result});
        EXPECT_EQ(pasteboard->string(), c.result.success ? "A" : "B") << "a paste that did not arrive leaves the text";
    }
}

// A text left on the clipboard for the user (its window gone from the front, or copied for a manual
// paste) is what the clipboard holds for them: pastes after it put it back whatever the setting,
// and so does a selection read. Once someone else copies, the setting decides again.
TEST_F(ClipboardServiceTest, AKeptTextIsWhatLaterPastesGiveBack) {
    constexpr WindowId editor = 0x100, chat = 0x200;
    workspace->addWindow(editor, {0, 0, 100, 100});
    workspace->addWindow(chat, {100, 0, 100, 100});
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied ? "copied for a manual paste" : "its window left the front");
        workspace->setActiveWindow(chat);
        pasteboard->putContentFromAnotherApp(textAndImage("the user's own"));
        results.clear();
        if (copied) {
            service->copyForManualPaste("kept", record());
        } else {
            auto options = pasteOptions(false, true);
            options.targetWindow = editor;
            service->paste("kept", ClipboardHandling::preserveContent, record(), options);
        }
        platform.loop->advance(Duration{1});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(pasteboard->contents(), textContent("kept")) << "in place of the user's own content";
        for (const auto handling : {ClipboardHandling::dontModify, ClipboardHandling::clearBeforePaste}) {
            service->paste("B", handling, record(), pasteOptions(false, true));
            platform.loop->advance(Duration{1});
            EXPECT_EQ(results.back(), PasteResult::ok());
            EXPECT_EQ(pasteboard->contents(), textContent("kept"));
        }
        std::optional<SelectedText> read;
        service->readSelectedText([&](SelectedText s) { read = s; });
        platform.loop->advance(Duration{1});
        ASSERT_TRUE(read);
        service->paste("C", ClipboardHandling::dontModify, record(), pasteOptions(false, true));
        platform.loop->advance(Duration{1});
        EXPECT_EQ(pasteboard->contents(), textContent("kept")) << "still kept after the selection read";

        pasteboard->putContentFromAnotherApp(textContent("copied later"));
        service->paste("D", ClipboardHandling::dontModify, record(), pasteOptions(false, true));
        platform.loop->advance(Duration{1});
        EXPECT_EQ(pasteboard->string(), "D");
    }
}

TEST_F(ClipboardServiceTest, OverlappingPastesRestoreTheUsersOriginal) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{0.1});  // B fetched; its restore is pending
    ASSERT_TRUE(service->hasPendingRestore());
    service->paste("C", ClipboardHandling::preserveContent, record());
    EXPECT_EQ(service->previousClipboardContent(), "A");
    service->paste("D", ClipboardHandling::preserveContent, record());  // before C's chord even went out
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(pastedTexts.front(), "B");
    EXPECT_EQ(pastedTexts.back(), "D");
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    EXPECT_FALSE(service->hasPendingRestore());
}

TEST_F(ClipboardServiceTest, NeverRestoresOverNewerContent) {
    pasteboard->putContentFromAnotherApp(textContent("A"));
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{0.1});
    pasteboard->putContentFromAnotherApp(textContent("Z"));  // the user copied something meanwhile
    platform.loop->advance(Duration{2});
    EXPECT_EQ(pasteboard->string(), "Z");

    // Replaced before the target fetched it: done, and nothing put back.
    results.clear();
    targetReadsAfter.reset();
    service->paste("C", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{0.05});
    pasteboard->putContentFromAnotherApp(textContent("Y"));
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_EQ(pasteboard->string(), "Y");
}

TEST_F(ClipboardServiceTest, FailuresBeforeTheChord) {
    pasteboard->putContentFromAnotherApp(textContent("A"));
    accessibility->setTrusted(false);
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->runUntilIdle();
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::noAccessibilityPermission));
    EXPECT_EQ(pasteboard->string(), "A");
    EXPECT_EQ(logged("[WARNING] Paste failed: No accessibility permission"), 1);

    accessibility->setTrusted(true);
    pasteboard->setFailWrites(true);
    service->paste("B", ClipboardHandling::dontModify, record());
    platform.loop->runUntilIdle();
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::clipboardCopyFailed));
    EXPECT_EQ(logged("[WARNING] Clipboard copy failed"), 1);

    pasteboard->setFailWrites(false);
    keys->setFailPosts(true);
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::keySimulationFailed));
    EXPECT_EQ(pasteboard->string(), "B");  // there for a manual paste
    EXPECT_TRUE(keys->posted().empty());
}

TEST_F(ClipboardServiceTest, SandboxedProcessOnlyCopies) {
    ::setenv("APP_SANDBOX_CONTAINER_ID", "x", 1);
    pasteboard->putContentFromAnotherApp(textContent("A"));
    accessibility->setTrusted(false);
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{3});
    ::unsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_EQ(pasteboard->string(), "B");
    EXPECT_TRUE(keys->posted().empty());
    EXPECT_EQ(service->previousClipboardContent(), "A");
    EXPECT_EQ(logged("[INFO] Text copied to clipboard (sandboxed mode)"), 1);
}

TEST_F(ClipboardServiceTest, SecretTextIsMarkedAndNeverLeftBehind) {
    service->paste("hunter2", ClipboardHandling::dontModify, record(), pasteOptions(true, true));
    platform.loop->advance(Duration{0.04});
    const auto written = pasteboard->contents();
    ASSERT_NE(written.find(kSecretContentHintType), nullptr);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"hunter2"}));
    EXPECT_TRUE(pasteboard->contents().isEmpty());

    pasteboard->putContentFromAnotherApp(textContent("A"));
    targetReadsAfter.reset();
    service->paste("hunter2", ClipboardHandling::dontModify, record(), pasteOptions(true, std::nullopt));
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::pasteNotReceived));
    EXPECT_EQ(pasteboard->string(), "A");
}

TEST_F(ClipboardServiceTest, PasteRestoringClipboardAlwaysPutsTheContentBack) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    accessibility->setTrusted(false);
    service->pasteRestoringClipboard("B", record());
    platform.loop->runUntilIdle();
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::noAccessibilityPermission));
    EXPECT_EQ(pasteboard->string(), "B");
    platform.loop->advance(Duration{0.4});
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));

    accessibility->setTrusted(true);
    service->pasteRestoringClipboard("C", record());
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results.back(), PasteResult::ok());
    EXPECT_EQ(pastedTexts.back(), "C");
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));

    pasteboard->clear();
    service->pasteRestoringClipboard("D", record());
    platform.loop->advance(Duration{3});
    EXPECT_TRUE(pasteboard->contents().isEmpty());

    // A busy owner, which only a patient read hears from, gets its content back; one that never
    // answers is said to lose it before the paste takes the clipboard.
    const std::string notKept = "[WARNING] The clipboard's owner did not answer in time";
    pasteboard->putContentFromSlowApp(textAndImage("A"));
    service->pasteRestoringClipboard("E", record());
    platform.loop->advance(Duration{3});
    EXPECT_EQ(pastedTexts.back(), "E");
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    EXPECT_EQ(logged(notKept), 0);
    pasteboard->putContentFromSilentApp(textAndImage("A"));
    const auto change = pasteboard->changeCount();
    service->pasteRestoringClipboard("F", record());
    for (int i = 0; i < 300 && pasteboard->changeCount() == change; ++i) platform.loop->advance(Duration{0.01});
    EXPECT_EQ(logged(notKept), 1) << "by the time the clipboard was taken";
    platform.loop->advance(Duration{3});
    EXPECT_EQ(pastedTexts.back(), "F");
}

// A paste does not replace the selection everywhere (Tk's adds after it): the selection is deleted
// first, but only when it is seen still in place, since a delete key without one takes a character.
// A terminal's selection is its output: no key replaces it, and its paste keys would type the text
// at the prompt, so a terminal gets no key at all (nor its PRIMARY taken), as a paste tells one:
// Kate's panel too where it has the keyboard, or where which part has it is unknown.
TEST_F(ClipboardServiceTest, ReplaceSelectionDeletesTheSelectionOnlyWhenItIsStillThereAndNeverInATerminal) {
    const std::string selected = "friday we ship";
    const RecordingKeyEvents::Posted backspace{VirtualKey::backspace, 0, 0};
    const RecordingKeyEvents::Posted paste{VirtualKey::v, ModifierFlag::command, 0};
    const auto ok = PasteResult::ok(), inTerminal = PasteResult::failed(PasteError::selectionInTerminal);
    struct Row {
        const char* name;
        std::optional<std::string> selectionNow;
        bool terminal;  // the application is (or may hold) one
        PasteKeys pasteKeys;
        std::optional<bool> panelHasKeyboard;
        std::vector<RecordingKeyEvents::Posted> keys;
        PasteResult result;
        bool replaced;
    };
    using enum PasteKeys;
    const std::vector<Row> rows = {
        {"selection in place: deleted, then pasted", selected, false, controlV, {}, {backspace, paste}, ok, true},
        {"selection gone: pasted at the cursor", std::nullopt, false, controlV, {}, {paste}, ok, false},
        {"another text selected now: nothing deleted", "something else", false, controlV, {}, {paste}, ok, false},
        {"a terminal", selected, true, controlShiftV, {}, {}, inTerminal, false},
        {"the xterm family", selected, true, shiftInsert, {}, {}, inTerminal, false},
        {"a terminal of no known family", selected, true, controlV, {}, {}, inTerminal, false},
        {"Kate's terminal panel", selected, true, controlShiftVInPanel, true, {}, inTerminal, false},
        {"Kate, which part unknown", selected, true, controlShiftVInPanel, std::nullopt, {}, inTerminal, false},
        {"Kate's document beside its panel", selected, true, controlShiftVInPanel, false, {backspace, paste}, ok, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        keys = std::make_shared<RecordingKeyEvents>();
        SetUp();
        RunningApplication front{"org.example.Editor", "Editor", 42, r.terminal};
        front.pasteKeys = r.pasteKeys;
        workspace->setFrontmost(front);
        accessibility->setTerminalHasFocus(r.panelHasKeyboard);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        pasteboard->setSelectedText(r.selectionNow);
        keys->setHeldModifiers(ModifierFlag::option | ModifierFlag::shift);  // the shortcut, still held
        platform.loop->asyncAfter(Duration{0.1}, [this] { keys->setHeldModifiers(0); });
        pastedTexts.clear();
        std::vector<std::pair<PasteResult, bool>> outcomes;
        service->replaceSelection("We ship on Friday.", selected, std::nullopt,
                                  [&](PasteResult result, bool replaced) { outcomes.emplace_back(result, replaced); });
        platform.loop->advance(Duration{3});
        EXPECT_EQ(keys->posted(), r.keys);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], std::make_pair(r.result, r.replaced));
        EXPECT_EQ(pastedTexts, r.keys.empty() ? std::vector<std::optional<std::string>>{}
                                              : std::vector<std::optional<std::string>>{"We ship on Friday."});
        EXPECT_EQ(pasteboard->contents(), textAndImage("A")) << "the clipboard comes back";
        EXPECT_EQ(pasteboard->selectedText(), r.selectionNow) << "the selection is left as it was";
        EXPECT_FALSE(service->hasPendingRestore());
    }
}

TEST_F(ClipboardServiceTest, CopyForManualPasteDropsAPendingRestore) {
    pasteboard->putContentFromAnotherApp(textContent("A"));
    service->paste("B", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{0.1});
    service->copyForManualPaste("rewritten", record());
    platform.loop->advance(Duration{3});
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok(), PasteResult::ok()}));
    EXPECT_EQ(pasteboard->string(), "rewritten");
    EXPECT_EQ(service->previousClipboardContent(), "A") << "the user's text, not the earlier paste's";
    EXPECT_EQ(logged("[INFO] Copied text to clipboard for manual paste"), 1);

    pasteboard->setFailWrites(true);
    service->copyForManualPaste("x", record());
    platform.loop->advance(Duration{0.1});
    EXPECT_EQ(results.back(), PasteResult::failed(PasteError::clipboardCopyFailed));
    EXPECT_EQ(logged("[WARNING] Failed to copy text to clipboard"), 1);
}

// A copy without a paste (a manual paste, a sandboxed process) asks the owner nothing on the
// calling thread: one that never answers leaves no previous text, and the copy is made all the same.
TEST_F(ClipboardServiceTest, ACopyAsksTheOwnerNothingOnTheCallingThread) {
    for (const bool sandboxed : {false, true}) {
        SCOPED_TRACE(sandboxed);
        results.clear();
        pasteboard->putContentFromSilentApp(textContent("A"));
        const int reads = pasteboard->contentReads();
        if (sandboxed) {
            ::setenv("APP_SANDBOX_CONTAINER_ID", "x", 1);
            service->paste("B", ClipboardHandling::preserveContent, record());
            ::unsetenv("APP_SANDBOX_CONTAINER_ID");
        } else {
            service->copyForManualPaste("B", record());
        }
        EXPECT_EQ(pasteboard->contentReads(), reads) << "read on the calling thread";
        platform.loop->advance(Duration{0.1});
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        EXPECT_EQ(pasteboard->string(), "B");
        EXPECT_EQ(service->previousClipboardContent(), std::nullopt);
    }
}

TEST_F(ClipboardServiceTest, ReadSelectedTextCopiesAndRestores) {
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    const std::string selection(200, 's');
    keys->setHeldModifiers(ModifierFlag::option | ModifierFlag::shift);  // the rewrite shortcut still held
    platform.loop->asyncAfter(Duration{0.2}, [this] { keys->setHeldModifiers(0); });
    keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
        if (posted.keyCode == VirtualKey::c)
            platform.loop->asyncAfter(Duration{0.05},
                                      [&] { pasteboard->putContentFromAnotherApp(textContent(selection)); });
    });
    std::vector<std::optional<std::string>> read;
    const auto into = [&](SelectedText s) {
        EXPECT_FALSE(s.unreadable);
        read.push_back(s.text);
    };
    service->readSelectedText(into);
    platform.loop->advance(Duration{1});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], selection);
    EXPECT_EQ(keys->posted().at(0), (RecordingKeyEvents::Posted{VirtualKey::c, ModifierFlag::command, 0}));
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    // The log names the size of the selection, never its words.
    EXPECT_EQ(logged("[INFO] Read selected text: 200 characters"), 1);
    EXPECT_EQ(logged(std::string(20, 's')), 0);

    // The shortcut's own key still down: the copy waits for it too (until then the desktop would
    // hand the chord to the shortcut's owner).
    keys->setOtherKeyDown(true);
    platform.loop->asyncAfter(Duration{0.15}, [this] { keys->setOtherKeyDown(false); });
    service->readSelectedText(into);
    platform.loop->advance(Duration{0.14});
    EXPECT_EQ(keys->posted().size(), 1u);
    platform.loop->advance(Duration{1});
    EXPECT_EQ(keys->posted().size(), 2u);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], selection);
    read.pop_back();

    keys->setOnPost(nullptr);  // nothing selected: the copy never arrives
    service->readSelectedText(into);
    platform.loop->advance(Duration{1});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], std::nullopt);
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));

    // The copy keys could not be sent: said, since the palette then falls back on the last text.
    keys->setFailPosts(true);
    std::vector<SelectedText> notCopied;
    service->readSelectedText([&](SelectedText s) { notCopied.push_back(s); });
    platform.loop->advance(Duration{1});
    EXPECT_EQ(notCopied, (std::vector<SelectedText>{{std::nullopt, false, true}}));
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    keys->setFailPosts(false);

    accessibility->setTrusted(false);
    service->readSelectedText(into);
    platform.loop->runUntilIdle();
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(logged("[WARNING] Accessibility permission not granted — cannot read selected text."), 1);
}

// An owner that took the clipboard and stopped answering: the read goes to a queue of its own
// (the call itself reads nothing) and gives up at the pasteboard's bound. The paste goes on, with
// nothing to put back, but only once the user has been told, while the clipboard still holds what
// they copied. Part of it read: that part comes back, and the user is told so.
TEST_F(ClipboardServiceTest, AnOwnerThatNeverAnswersIsToldBeforeThePasteTakesTheClipboard) {
    struct Case {
        PasteboardContent readable;  // what the owner answered before it stopped
        bool partly;
    };
    for (const auto& [readable, partly] : {Case{{}, false}, Case{textContent("A"), true}}) {
        SCOPED_TRACE(partly);
        pastedTexts.clear();
        results.clear();
        pasteboard->putContentFromSilentApp(textAndImage("A"), readable);
        const auto changes = pasteboard->changeCount();
        const auto reads = pasteboard->contentReads();
        std::vector<bool> told;
        PasteOptions options;
        options.clipboardNotKept = [&](bool part) {
            EXPECT_EQ(pasteboard->changeCount(), changes) << "told after the clipboard was taken";
            told.push_back(part);
        };
        service->paste("B", ClipboardHandling::preserveContent, record(), options);
        EXPECT_EQ(pasteboard->contentReads(), reads) << "read on the calling thread";
        platform.loop->advance(Duration{0.1});
        EXPECT_EQ(told, std::vector<bool>{partly});
        EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"B"}));
        ASSERT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        platform.loop->advance(Duration{1});
        EXPECT_FALSE(service->hasPendingRestore());
        EXPECT_EQ(pasteboard->contents(), partly ? readable : textContent("B"));
    }
    EXPECT_EQ(logged("[WARNING] The clipboard's owner did not answer in time; what it holds cannot be put back"), 1);
    EXPECT_EQ(logged("[WARNING] The clipboard's owner did not hand all of it over in time; only part of what it "
                     "holds comes back"),
              1);
}

// A busy program answers late: the content a paste is to put back is waited for, not lost. Read
// ahead of the paste (a dictation's press), the wait is spent while the user speaks, and the read
// serves the paste only while the clipboard still holds what was read. An owner that has not
// answered by kKeepReadBudget is given up on, said before the paste.
TEST_F(ClipboardServiceTest, ASlowOwnersContentIsWaitedForAndComesBack) {
    auto queues = std::make_shared<LaggingQueues>(platform.loop, ClipboardService::kReadQueueLabel);
    Platform::update([&](Services& s) { s.queues = queues; });
    // How long from now until the next paste keys go out (nothing: not within 10 s).
    auto pasteKeysAt = [&]() -> std::optional<double> {
        const auto start = platform.clock->now();
        const auto before = keys->posted().size();
        for (int i = 0; i < 1000 && keys->posted().size() == before; ++i) platform.loop->advance(Duration{0.01});
        if (keys->posted().size() == before) return std::nullopt;
        return std::chrono::duration<double>(platform.clock->now() - start).count();
    };
    int told = 0;
    PasteOptions options;
    options.clipboardNotKept = [&](bool) { ++told; };
    struct Case {
        const char* name;
        double lag;          // the owner's answer comes this long after it was asked
        double readAhead;    // the read was asked this long before the paste (0: by the paste)
        bool copyMeanwhile;  // another copy came between the read and the paste
        double keysWithin;   // the paste's keys went out within this
    } cases[] = {
        {"read by the paste", 0.5, 0, false, 0.6},
        {"read ahead", 0.5, 1.0, false, 0.05},
        {"read ahead, copied over since", 0.5, 1.0, true, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        queues->setLag(c.lag);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        if (c.readAhead > 0) {
            service->readAhead();
            platform.loop->advance(Duration{c.readAhead});
        }
        if (c.copyMeanwhile) pasteboard->putContentFromAnotherApp(textAndImage("C"));
        service->paste("B", ClipboardHandling::preserveContent, record(), options);
        const auto keysAt = pasteKeysAt();
        ASSERT_TRUE(keysAt);
        EXPECT_GT(*keysAt, c.keysWithin - 0.2);
        EXPECT_LE(*keysAt, c.keysWithin);
        platform.loop->advance(Duration{1});
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        EXPECT_EQ(pasteboard->contents(), textAndImage(c.copyMeanwhile ? "C" : "A"));
    }
    EXPECT_EQ(told, 0);

    // Never answered: the paste waits kKeepReadBudget from the read ahead, then is told and goes.
    const auto posted = keys->posted().size();
    queues->setLag(std::nullopt);
    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    service->readAhead();
    platform.loop->advance(Duration{1});
    service->paste("B", ClipboardHandling::preserveContent, record(), options);
    platform.loop->advance(ClipboardService::kKeepReadBudget - Duration{1.1});
    EXPECT_EQ(keys->posted().size(), posted);
    EXPECT_EQ(told, 0);
    const auto keysAt = pasteKeysAt();
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(keysAt);
    EXPECT_LE(*keysAt, 0.2);
    platform.loop->advance(Duration{1});
    EXPECT_EQ(pasteboard->string(), "B");
    // The owner's late answer changes nothing.
    for (auto& read : queues->takeHeld()) read();
    platform.loop->advance(Duration{1});
    EXPECT_EQ(pasteboard->string(), "B");
}

// The content a dictation keeps is read once, from its press, within one budget that the
// pasteboard is given too (less what the read spent waiting for the queue): the paste is held no
// longer than that budget, counted from the press, and a read that has not come back by then is not
// asked again; the paste takes what it has (here nothing: the user is told). Read ahead and back in
// time, the paste goes at once.
TEST_F(ClipboardServiceTest, WhatADictationKeepsIsReadOnceWithinItsBudget) {
    auto queues = std::make_shared<LaggingQueues>(platform.loop, ClipboardService::kReadQueueLabel);
    Platform::update([&](Services& s) { s.queues = queues; });
    const double budget = ClipboardService::kKeepReadBudget.count();
    struct Case {
        const char* name;
        double lag;      // the read starts this long after the press (a queue busy first, a loaded machine)
        double pasteAt;  // the paste is asked this long after the press
        double keysAt;   // the paste keys go out by then
        bool kept;
    } cases[] = {
        {"back in time, pasted after it", 2.0, 5.0, 5.1, true},
        {"back in time, pasted before it", 6.0, 3.0, 6.1, true},
        {"back after its budget, pasted before it", budget + 1.5, 3.0, budget + 0.1, false},
        {"back after its budget, pasted after it (a long dictation)", budget + 1.5, 12.0, 12.1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int told = 0;
        PasteOptions options;
        options.clipboardNotKept = [&](bool partly) {
            EXPECT_FALSE(partly);
            ++told;
        };
        service = ClipboardService::make();
        results.clear();
        queues->setLag(c.lag);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        const auto reads = pasteboard->contentReads();
        const auto posted = keys->posted().size();
        const auto pressed = platform.clock->now();
        service->readAhead();
        platform.loop->asyncAfter(Duration{c.pasteAt},
                                  [&] { service->paste("B", ClipboardHandling::preserveContent, record(), options); });
        std::optional<double> keysAt;
        for (int i = 0; i < 2000 && !keysAt; ++i) {
            platform.loop->advance(Duration{0.01});
            if (keys->posted().size() > posted) keysAt = platform.clock->secondsSince(pressed);
        }
        ASSERT_TRUE(keysAt);
        EXPECT_GT(*keysAt, c.keysAt - 0.15);
        EXPECT_LE(*keysAt, c.keysAt);
        platform.loop->advance(Duration{3});
        EXPECT_EQ(pasteboard->contentReads(), reads + 1) << "read again";
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        EXPECT_EQ(pasteboard->contents(), c.kept ? textAndImage("A") : textContent("B"));
        EXPECT_EQ(told, c.kept ? 0 : 1);
        if (c.lag < budget) {
            ASSERT_TRUE(pasteboard->keepingReadWithin());
            EXPECT_EQ(pasteboard->keepingReadWithin()->count(), std::lround((budget - c.lag) * 1000));
        }
    }
}

// A new press reads again only where the earlier read cannot serve it: a whole read of what the
// clipboard still holds serves the next dictation too (the one before was cancelled), one that came
// back incomplete is asked again.
TEST_F(ClipboardServiceTest, ANewPressReadsAgainOnlyWhatWasNotReadWhole) {
    for (const bool incomplete : {false, true}) {
        SCOPED_TRACE(incomplete ? "incomplete" : "whole");
        service = ClipboardService::make();
        if (incomplete)
            pasteboard->putContentFromSilentApp(textAndImage("A"), textContent("A"));
        else
            pasteboard->putContentFromAnotherApp(textAndImage("A"));
        service->readAhead();
        platform.loop->advance(Duration{1});
        const auto reads = pasteboard->contentReads();
        service->readAhead();
        platform.loop->advance(Duration{1});
        EXPECT_EQ(pasteboard->contentReads(), reads + (incomplete ? 1 : 0));
    }
}

namespace {

// An owner's content read on a thread of its own, as the desktop reads it, up to a gate the test
// opens: `handed` is read whole before the gate, `rest` after it. With `overBeforeGate` the read is
// over before the gate and only its hand-back waits there (a thread a loaded machine runs late).
class GatedPasteboard final : public MemoryPasteboard {
public:
    PasteboardContent handed, rest;
    bool overBeforeGate = false;
    void readContentsToKeep(KeepingReadProgress& into, std::chrono::milliseconds) override {
        for (const auto& r : handed.representations) into.add(r);
        if (overBeforeGate) into.finish(true);
        {
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        }
        if (overBeforeGate) return;
        for (const auto& r : rest.representations)
            if (!into.add(r)) return;
        into.finish(true);
    }
    void waitUntilAtTheGate() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    void openTheGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false, open_ = false;
};

}  // namespace

// A large clipboard on a loaded machine: by the end of the read's budget the text was read whole
// while a picture of tens of megabytes is still coming, or the whole was read but its thread has
// not handed it back yet. The paste takes what was read by then, at the budget and not later: the
// text comes back after it (the user told only part of it does), or all of it (nothing said). What
// the read hands back later changes nothing.
TEST_F(ClipboardServiceTest, AtItsBudgetThePasteKeepsWhatTheReadHasReadWhole) {
    auto queues = std::make_shared<LaggingQueues>(platform.loop, ClipboardService::kReadQueueLabel);
    Platform::update([&](Services& s) { s.queues = queues; });
    queues->setLag(std::nullopt);
    const auto whole = textAndImage("A");
    PasteboardContent text = textContent("A"), rest = whole;
    rest.representations.erase(rest.representations.begin());
    struct Case {
        const char* name;
        bool over;
        PasteboardContent back;
        std::vector<bool> told;
    } cases[] = {
        {"the text read, the picture still coming", false, text, {true}},
        {"all read, handed back late", true, whole, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gated = std::make_shared<GatedPasteboard>();
        gated->handed = c.over ? whole : text;
        gated->rest = c.over ? PasteboardContent{} : rest;
        gated->overBeforeGate = c.over;
        gated->putContentFromAnotherApp(whole);
        pasteboard = gated;
        Platform::update([&](Services& s) { s.pasteboard = gated; });
        service = ClipboardService::make();
        results.clear();
        std::vector<bool> told;
        PasteOptions options;
        options.clipboardNotKept = [&](bool partly) { told.push_back(partly); };
        const auto posted = keys->posted().size();

        service->readAhead();
        auto held = queues->takeHeld();
        ASSERT_EQ(held.size(), 1u);
        std::thread reader(held.front());
        gated->waitUntilAtTheGate();
        platform.loop->advance(Duration{3});
        service->paste("B", ClipboardHandling::preserveContent, record(), options);
        platform.loop->advance(ClipboardService::kKeepReadBudget - Duration{3.05});
        EXPECT_EQ(keys->posted().size(), posted) << "the paste did not wait for the read";
        platform.loop->advance(Duration{0.2});
        EXPECT_EQ(keys->posted().size(), posted + 1) << "the paste waited past the read's budget";
        EXPECT_EQ(told, c.told);
        platform.loop->advance(Duration{2});
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
        EXPECT_EQ(pastedTexts.back(), "B");
        EXPECT_EQ(pasteboard->contents(), c.back);

        gated->openTheGate();
        reader.join();
        platform.loop->advance(Duration{2});
        EXPECT_EQ(pasteboard->contents(), c.back);
        EXPECT_EQ(told, c.told);
    }
}

// A cancel is honoured until the paste keys go out: before the write, while the write settles,
// while the user's modifiers are still down. Withdrawn, the clipboard holds what it held. The
// question is asked once, just before the keys.
TEST_F(ClipboardServiceTest, AWithdrawnPasteSendsNothingAndPutsTheClipboardBack) {
    for (const double cancelAt : {0.0, 0.01, 0.03, 0.2}) {
        SCOPED_TRACE(cancelAt);
        keys->setHeldModifiers(ModifierFlag::option);
        platform.loop->asyncAfter(Duration{0.25}, [this] { keys->setHeldModifiers(0); });
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        results.clear();
        bool cancelled = false;
        platform.loop->asyncAfter(Duration{cancelAt}, [&] { cancelled = true; });
        PasteOptions options;
        options.proceed = [&] { return !cancelled; };
        service->paste("B", ClipboardHandling::preserveContent, record(), options);
        platform.loop->advance(Duration{3});
        EXPECT_TRUE(keys->posted().empty());
        EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::failed(PasteError::cancelled)}));
        EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
        EXPECT_FALSE(service->hasPendingRestore());
    }
    // Asked once the modifiers are up, just before the keys: a yes then is final.
    int asked = 0;
    PasteOptions options;
    options.proceed = [&] { return ++asked > 0; };
    service->paste("B", ClipboardHandling::preserveContent, record(), options);
    platform.loop->advance(Duration{3});
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(asked, 1);
}

// The keys go only into the window the text is for, and they are those of the application in front
// as they go out: the user clicked elsewhere (here an xterm) while the keys waited for the Alt.
// Nothing is sent then; an ordinary text stays on the clipboard, a secret does not.
TEST_F(ClipboardServiceTest, TheKeysGoOnlyIntoTheWindowTheTextIsForAndSuitTheApplicationThen) {
    constexpr WindowId editor = 0x100, terminal = 0x200;
    workspace->addWindow(editor, {0, 0, 100, 100});
    workspace->addWindow(terminal, {100, 0, 100, 100});
    RunningApplication xterm{"xterm", "XTerm", 9, true};
    xterm.pasteKeys = PasteKeys::shiftInsert;
    struct Case {
        const char* name;
        std::optional<WindowId> target;
        bool secret;
        std::optional<std::string> clipboardAfter;
        std::vector<PasteResult> results;
    };
    const Case cases[] = {
        {"switched away", editor, false, "B", {PasteResult::failed(PasteError::targetWindowChanged)}},
        {"switched away, secret", editor, true, "A", {PasteResult::failed(PasteError::targetWindowChanged)}},
        {"into the terminal it was for", terminal, false, "B", {PasteResult::ok()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace->setActiveWindow(editor);
        workspace->setFrontmost(RunningApplication{"com.apple.TextEdit", "TextEdit", 42, false});
        pasteboard->putContentFromAnotherApp(textContent("A"));
        pasteboard->setSelectedText(std::nullopt);
        keys->setHeldModifiers(ModifierFlag::option);
        keys->setOnPost([&](const RecordingKeyEvents::Posted&) { pasteboard->selectionReadByAnotherApp(); });
        results.clear();
        const auto before = keys->posted().size();
        auto options = pasteOptions(c.secret, true);
        options.targetWindow = c.target;
        service->paste("B", ClipboardHandling::preserveContent, record(), options);
        platform.loop->advance(Duration{0.2});
        workspace->setActiveWindow(terminal);
        workspace->setFrontmost(xterm);
        keys->setHeldModifiers(0);
        platform.loop->advance(Duration{0.1});
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(pasteboard->string(), c.clipboardAfter);
        if (c.results[0].success) {
            ASSERT_EQ(keys->posted().size(), before + 1);
            EXPECT_EQ(keys->posted().back().keyCode, VirtualKey::insert);
            EXPECT_EQ(pasteboard->selectedText(), "B");
        } else {
            EXPECT_EQ(keys->posted().size(), before);
            EXPECT_EQ(pasteboard->selectedText(), std::nullopt);
        }
        platform.loop->advance(Duration{3});
    }
}

// A paste nobody fetched yet, and meanwhile Vantrel itself puts another text on the clipboard (a
// copy from its own window): that change is no sign that the paste arrived.
TEST_F(ClipboardServiceTest, VantrelsOwnWriteNeverCountsAsTheDelivery) {
    targetReadsAfter.reset();
    service->paste("B", ClipboardHandling::preserveContent, record(), pasteOptions(false, true));
    platform.loop->advance(Duration{0.1});
    ASSERT_EQ(keys->posted().size(), 1u);
    service->copyForManualPaste("C");
    platform.loop->advance(Duration{3});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], PasteResult::failed(PasteError::pasteNotReceived));
    EXPECT_EQ(pasteboard->string(), "C");
}

// At quit every operation under way stops before its keys and the clipboard gets back at once
// what they took: a paste sent but not fetched yet, a paste waiting for the user's Alt (which
// has taken nothing yet), a copy of the selection.
TEST_F(ClipboardServiceTest, RelinquishingGivesTheClipboardBackAndSendsNothingMore) {
    enum class Under { pasteNotFetched, pasteWaitingForAlt, pasteWaitingForItsRead, selectionCopy };
    auto queues = std::make_shared<LaggingQueues>(platform.loop, ClipboardService::kReadQueueLabel);
    Platform::update([&](Services& s) { s.queues = queues; });
    for (const auto under :
         {Under::pasteNotFetched, Under::pasteWaitingForAlt, Under::pasteWaitingForItsRead, Under::selectionCopy}) {
        SCOPED_TRACE(static_cast<int>(under));
        auto clipboard = ClipboardService::make();
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        targetReadsAfter.reset();
        const bool waiting = under == Under::pasteWaitingForAlt || under == Under::pasteWaitingForItsRead;
        keys->setHeldModifiers(
            under == Under::pasteNotFetched || under == Under::pasteWaitingForItsRead ? 0 : ModifierFlag::option);
        queues->setLag(under == Under::pasteWaitingForItsRead ? std::nullopt : std::optional(0.0));
        results.clear();
        auto options = pasteOptions(false, true);
        options.clipboardNotKept = [](bool) { ADD_FAILURE() << "told at the quit"; };
        std::vector<SelectedText> read;
        if (under == Under::selectionCopy)
            clipboard->readSelectedText([&](SelectedText s) { read.push_back(s); });
        else
            clipboard->paste("B", ClipboardHandling::preserveContent, record(), options);
        platform.loop->advance(Duration{0.1});
        EXPECT_EQ(pasteboard->contents() == textAndImage("A"), waiting);
        const auto posted = keys->posted().size();
        clipboard->relinquish();
        EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
        keys->setHeldModifiers(0);
        platform.loop->advance(Duration{3});
        EXPECT_EQ(keys->posted().size(), posted);
        EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
        clipboard->copyForManualPaste("C");
        platform.loop->advance(Duration{1});
        EXPECT_EQ(pasteboard->contents(), textAndImage("A")) << "nothing is written after the quit";
        if (under == Under::selectionCopy) EXPECT_EQ(read, std::vector<SelectedText>{SelectedText{}});
        if (under == Under::pasteWaitingForItsRead) {
            EXPECT_EQ(results.front(), PasteResult::failed(PasteError::cancelled));
        }
    }
}

// A terminal passes its copy chord on to the program running there as ^C, and while a dictation
// records the shortcut's keys are down: neither is sent a key. Its selection is read from PRIMARY,
// the clipboard is left alone, and an owner of the selection that does not answer makes it
// unreadable rather than empty. The selection counts only when the window in front made it:
// another program's (xclip's, a window behind) is no selection there.
TEST_F(ClipboardServiceTest, ATerminalOrARecordingIsSentNoCopyKeys) {
    constexpr WindowId kTerminal = 0x600004, kOther = 0x800002;
    struct Case {
        const char* name;
        bool terminal;
        bool sendKeys;
        bool silentSelection;
        std::optional<WindowId> selectedIn;
        std::optional<WindowId> active;
        SelectedText expected;
    };
    const Case cases[] = {
        {"a terminal", true, true, false, kTerminal, kTerminal, {"sleep 20", false}},
        {"an editor while a dictation records", false, false, false, kTerminal, kTerminal, {"sleep 20", false}},
        {"a terminal whose selection's owner stopped", true, true, true, kTerminal, kTerminal, {std::nullopt, true}},
        {"a terminal, another window's selection", true, true, false, kOther, kTerminal, {}},
        {"a terminal, a selection of no window", true, true, false, std::nullopt, kTerminal, {}},
        {"a stopped owner in another window", true, true, true, kOther, kTerminal, {}},
        {"no window known in front", true, true, false, kTerminal, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard->putContentFromAnotherApp(textAndImage("A"));
        if (c.silentSelection)
            pasteboard->setSelectedTextFromSilentApp("sleep 20", c.selectedIn);
        else
            pasteboard->setSelectedText(std::string("sleep 20"), c.selectedIn);
        workspace->setActiveWindow(c.active);
        workspace->setFrontmost(RunningApplication{"com.apple.Terminal", "Terminal", 9, c.terminal});
        const auto changes = pasteboard->changeCount();
        const int clipboardReads = pasteboard->contentReads();
        std::vector<SelectedText> read;
        service->readSelectedText([&](SelectedText s) { read.push_back(s); }, c.sendKeys);
        platform.loop->advance(Duration{1});
        EXPECT_TRUE(keys->posted().empty());
        EXPECT_EQ(read, (std::vector<SelectedText>{c.expected}));
        EXPECT_EQ(pasteboard->changeCount(), changes);
        EXPECT_EQ(pasteboard->contentReads(), clipboardReads);
    }
}

// What the clipboard holds cannot be kept when its owner does not answer: copying over it would
// lose it, so the selection is read from PRIMARY instead. A copy taken by an application that then
// does not answer leaves the selection unreadable, and the clipboard as it was.
TEST_F(ClipboardServiceTest, OwnersThatDoNotAnswerAreNeitherCopiedOverNorWaitedFor) {
    pasteboard->putContentFromSilentApp(textContent("A"));
    workspace->setActiveWindow(0x400001);
    pasteboard->setSelectedText(std::string("from the selection"), 0x400001);
    const auto changes = pasteboard->changeCount();
    std::vector<SelectedText> read;
    service->readSelectedText([&](SelectedText s) { read.push_back(s); });
    platform.loop->advance(Duration{1});
    EXPECT_TRUE(keys->posted().empty());
    EXPECT_EQ(read, (std::vector<SelectedText>{{"from the selection", false}}));
    EXPECT_EQ(pasteboard->changeCount(), changes);

    pasteboard->putContentFromAnotherApp(textAndImage("A"));
    keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
        if (posted.keyCode == VirtualKey::c)
            platform.loop->asyncAfter(Duration{0.05}, [&] { pasteboard->putContentFromSilentApp(textContent("x")); });
    });
    read.clear();
    service->readSelectedText([&](SelectedText s) { read.push_back(s); });
    platform.loop->advance(Duration{1});
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(read, (std::vector<SelectedText>{{std::nullopt, true}}));
    EXPECT_EQ(pasteboard->contents(), textAndImage("A"));
    EXPECT_EQ(logged("the selection could not be read"), 1);
}

// The xterm family pastes from PRIMARY, so a paste there takes the user's selection: it is given
// back as the clipboard is, and only while nobody selected anything since. Overlapping pastes give
// back the user's, not the first paste's text. A paste nobody took leaves the text where
// Shift+Insert pastes it, except a secret.
TEST_F(ClipboardServiceTest, TheSelectionAPasteIntoTheXtermFamilyTookIsGivenBack) {
    RunningApplication xterm{"com.apple.Terminal", "XTerm", 7, true};
    xterm.pasteKeys = PasteKeys::shiftInsert;
    workspace->setFrontmost(xterm);
    keys->setOnPost([&](const RecordingKeyEvents::Posted&) {
        if (targetReadsAfter)
            platform.loop->asyncAfter(Duration{*targetReadsAfter},
                                      [&] { pastedTexts.push_back(pasteboard->selectionReadByAnotherApp()); });
    });

    pasteboard->setSelectedText(std::string("mine"));
    service->paste("one", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{0.1});  // "one" was fetched, its selection not yet given back
    service->paste("two", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{2});
    EXPECT_EQ(pastedTexts, (std::vector<std::optional<std::string>>{"one", "two"}));
    EXPECT_EQ(pasteboard->selectedText(), "mine");

    pasteboard->setSelectedText(std::nullopt);  // nothing selected anywhere
    service->paste("three", ClipboardHandling::preserveContent, record());
    platform.loop->advance(Duration{2});
    EXPECT_EQ(pasteboard->selectedText(), std::nullopt);
    EXPECT_FALSE(pasteboard->selectionIsOurs());

    pasteboard->setSelectedText(std::string("mine"));
    keys->setOnPost([&](const RecordingKeyEvents::Posted&) {
        platform.loop->asyncAfter(Duration{0.05}, [&] {
            pasteboard->selectionReadByAnotherApp();
            pasteboard->setSelectedText(std::string("selected since"));
        });
    });
    service->paste("four", ClipboardHandling::dontModify, record());
    platform.loop->advance(Duration{2});
    EXPECT_EQ(pasteboard->selectedText(), "selected since");

    keys->setOnPost(nullptr);  // nobody takes the paste
    for (const bool secret : {false, true}) {
        pasteboard->setSelectedText(std::string("mine"));
        service->paste("five", ClipboardHandling::dontModify, record(), pasteOptions(secret, std::nullopt));
        platform.loop->advance(Duration{3});
        EXPECT_EQ(results.back(), PasteResult::failed(PasteError::pasteNotReceived));
        EXPECT_EQ(pasteboard->selectedText(), secret ? "mine" : "five") << secret;
    }
}
