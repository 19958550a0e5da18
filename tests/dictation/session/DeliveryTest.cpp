// Dictations in flight as the desktop meets them: the session with the real clipboard service on
// the fake clock, pasting into simulated windows. A paste chord reaches the window in front only
// while no shortcut's key is down (its grab takes every key) and no modifier is held.
#include "SessionFixture.h"
#include "dictation/ClipboardService.h"
#include "dictation/session/StandardSessionServices.h"
#include "platform/Ascii.h"
#include "platform/memory/LaggingQueues.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/RecordingKeyEvents.h"
#include "platform/memory/SettableAccessibility.h"
#include "platform/memory/SettableWorkspace.h"
#include "rewrite/PaletteRewriter.h"
#include "rewrite/RewriteModels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vantrel {
namespace {

using namespace vantrel::testing;
using platform::WindowId;
using platform::memory::MemoryPasteboard;
using platform::memory::RecordingKeyEvents;
using platform::memory::textContent;

constexpr WindowId kEditor = 0x2a00007;
constexpr WindowId kChat = 0x3c00009;

struct Delivery : DictationSession {
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<RecordingKeyEvents> keys = std::make_shared<RecordingKeyEvents>();
    std::shared_ptr<platform::memory::SettableWorkspace> workspace =
        std::make_shared<platform::memory::SettableWorkspace>(platform.loop);
    std::shared_ptr<platform::memory::SettableAccessibility> accessibility =
        std::make_shared<platform::memory::SettableAccessibility>();
    std::shared_ptr<ClipboardService> clipboard;
    // What each window's field received, paste by paste.
    std::map<WindowId, std::vector<std::string>> fields;
    int grabbed = 0;  // chords the shortcut's grab took
    bool shortcutKeyDown = false;
    ClipboardHandling handling = ClipboardHandling::preserveContent;
    // Every text a field received, in the order they landed.
    std::vector<std::pair<WindowId, std::string>> landed;
    bool targetFetches = true;  // false: the window in front takes the chord but fetches nothing yet
    std::vector<std::size_t> noticesAtPastes;  // how many notices were up as each paste chord went out

    void SetUp() override {
        DictationSession::SetUp();
        clipboard = ClipboardService::make();
        history->saved.clear();
        platform::Platform::update([&](platform::Services& s) {
            s.pasteboard = pasteboard;
            s.keyEvents = keys;
            s.workspace = workspace;
            s.accessibility = accessibility;
        });
        for (const auto window : {kEditor, kChat}) workspace->addWindow(window, {0, 0, 400, 300});
        workspace->setActiveWindow(kEditor);
        keys->setOnPost([this](const RecordingKeyEvents::Posted& posted) {
            if (shortcutKeyDown) {
                ++grabbed;
                return;
            }
            const auto front = workspace->activeWindow();
            if (posted.keyCode != platform::VirtualKey::v || posted.heldWhenPosted != 0 || !front) return;
            // A stopped program handles its keys once it runs again.
            if (stopped.count(*front)) return void(++queuedChords[*front]);
            if (!targetFetches) return;
            noticesAtPastes.push_back(surface->notices.size());
            fetch(*front);
        });
        pasteboard->putContentFromAnotherApp(textContent("the user's own"));
        auto d = dependencies();
        d.paster = StandardSessionServices::clipboardPaster(clipboard, [this] { return handling; });
        d.frontmostWindow = [this] { return workspace->activeWindow(); };
        service = DictationService::make(std::move(d));
        service->setCompletionObserver([this](const DictationService::Report& r) { reports.push_back(r); });
    }

    void down() {
        shortcutKeyDown = true;
        keys->setHeldModifiers(platform::ModifierFlag::option);
        press();
    }
    void up() {
        shortcutKeyDown = false;
        keys->setHeldModifiers(0);
        release();
    }
    // A phrase whose recognizer final result comes at once.
    void say(const std::string& words) {
        partial(words);
        final(words);
    }
    // A take the streaming recognizer gets only the start of: its words come from the recording,
    // and that file pass is held until the test gives its result (a busy machine, a long take).
    void sayWithSlowFilePass(const std::string& start) {
        capture->file = "/recordings/slow.caf";
        speech->holdFile = true;
        partial(start);
    }
    void fileAnswers(const std::string& words) {
        ASSERT_TRUE(speech->heldFile);
        auto answer = std::exchange(speech->heldFile, nullptr);
        speech->holdFile = false;
        answer({words, "", false});
    }
    void advance(double seconds) { platform.loop->advance(platform::Duration(seconds)); }
    // The window's program fetches the clipboard, as the display names it.
    void fetch(WindowId window) {
        if (const auto text = pasteboard->readByWindow(window).text()) {
            fields[window].push_back(*text);
            landed.emplace_back(window, *text);
        }
    }
    // The window's program is stopped (SIGSTOP), or runs again and handles the paste keys it got
    // meanwhile, one after the other; `fetches`: they paste (else they do something else there).
    std::set<WindowId> stopped;
    std::map<WindowId, int> queuedChords;
    void stop(WindowId window) {
        stopped.insert(window);
        workspace->setWindowStopped(window, true);
    }
    void resume(WindowId window, bool fetches = true) {
        stopped.erase(window);
        workspace->setWindowStopped(window, false);
        for (int chord = std::exchange(queuedChords[window], 0); chord > 0; --chord)
            if (fetches) fetch(window);
    }
    // A new session over the same desktop, as it was at the start.
    void fresh() {
        SetUp();
        landed.clear();
        reports.clear();
        field = FocusedFieldKind::standard;
        workspace->setUserInputReported(true);
    }
    int told(const std::string& what) const {
        int n = 0;
        for (const auto& l : platform.log->lines()) n += l.line.find(what) != std::string::npos;
        return n;
    }
    std::vector<std::string> archived() const {
        std::vector<std::string> texts;
        for (const auto& r : history->saved) texts.push_back(r.originalText);
        return texts;
    }
};

// Each pasted text as the first word of what was said (the polisher capitalises and punctuates; a
// dictation after another in the same field goes in with a space before it).
std::vector<std::string> firstWords(const std::vector<std::string>& pasted) {
    std::vector<std::string> out;
    for (const auto& t : pasted) {
        const auto start = t.find_first_not_of(' ');
        out.push_back(platform::asciiLowercased(t.substr(start, t.find(' ', start) - start)));
    }
    return out;
}

// A slow first dictation, then quick ones pressed while the earlier ones still wait: each lands
// once, in the order spoken, however long the first one takes (here past 15 s).
TEST_F(Delivery, QuickDictationsAfterASlowOneEachLandOnceInTheOrderSpoken) {
    const std::vector<std::string> words{"alpha", "bravo", "charlie", "delta"};
    for (const std::size_t presses : {3u, 4u}) {
        SCOPED_TRACE(presses);
        fields.clear();
        history->saved.clear();
        down();
        sayWithSlowFilePass("alpha");
        up();
        for (std::size_t i = 1; i < presses; ++i) {
            down();
            capture->file.reset();
            say(words[i] + " is phrase number " + std::to_string(i + 1));
            up();
            advance(0.3);
        }
        advance(20);
        EXPECT_TRUE(fields.empty()) << "nothing goes before the first, still finishing";
        fileAnswers("alpha is phrase number 1");
        advance(10);
        EXPECT_EQ(firstWords(fields[kEditor]), std::vector<std::string>(words.begin(), words.begin() + presses));
        EXPECT_EQ(fields.size(), 1u);
        EXPECT_EQ(history->saved.size(), presses);
        EXPECT_EQ(pasteboard->string(), "the user's own");
        EXPECT_FALSE(platform.log->contains("Paste failed"));
        EXPECT_EQ(state->currentStatus(), "idle");
    }
}

// "Preserve content", and the user's clipboard is held by a busy program whose answers come 1.5 s
// after it is asked. It is read from the press on: a dictation of two seconds pastes as soon as
// its text is ready, and the clipboard is the user's again afterwards. An owner that never answers
// (given up on at the pasteboard's own bound) is told before the paste takes the clipboard.
TEST_F(Delivery, TheClipboardOfABusyProgramIsReadWhileTheUserSpeaks) {
    auto queues = std::make_shared<platform::memory::LaggingQueues>(platform.loop, ClipboardService::kReadQueueLabel);
    platform::Platform::update([&](platform::Services& s) { s.queues = queues; });
    queues->setLag(1.5);
    down();
    advance(2);
    say("the report is ready");
    up();
    advance(0.2);
    ASSERT_EQ(landed.size(), 1u) << "the paste waited for a read made after the release";
    advance(1);
    EXPECT_EQ(pasteboard->string(), "the user's own");
    EXPECT_TRUE(surface->notices.empty());

    queues->setLag(2.0);
    pasteboard->putContentFromSilentApp(textContent("copied in a program that hung"));
    down();
    advance(0.5);
    say("the report is late");
    up();
    advance(2);
    ASSERT_EQ(landed.size(), 2u);
    ASSERT_EQ(surface->notices.size(), 1u);
    EXPECT_EQ(surface->notices[0].title, "Clipboard Not Kept");
    EXPECT_EQ(noticesAtPastes.back(), 1u) << "told after the paste";
    EXPECT_EQ(history->saved.size(), 2u);
}

// The user dictated into the editor, clicked into the chat and pressed again before the first
// text went out: it never lands in the chat. An ordinary text is left on the clipboard and kept
// in history, and it is still what the clipboard holds once the second text has been pasted,
// whatever the clipboard setting, as the notice says; a password is neither kept nor left.
TEST_F(Delivery, AHeldTextWhoseWindowIsNoLongerInFrontIsKeptWhereTheNoticeSays) {
    struct Case {
        const char* name;
        bool secret;
        ClipboardHandling handling;
    };
    const Case cases[] = {
        {"ordinary, clipboard left as pasted", false, ClipboardHandling::dontModify},
        {"ordinary, clipboard preserved", false, ClipboardHandling::preserveContent},
        {"ordinary, clipboard cleared before a paste", false, ClipboardHandling::clearBeforePaste},
        {"password", true, ClipboardHandling::preserveContent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fields.clear();
        history->saved.clear();
        surface->notices.clear();
        handling = c.handling;
        workspace->setActiveWindow(kEditor);
        field = c.secret ? FocusedFieldKind::secure : FocusedFieldKind::standard;
        down();
        sayWithSlowFilePass("orange");
        up();
        workspace->setActiveWindow(kChat);
        field = FocusedFieldKind::standard;
        down();
        capture->file.reset();
        say("see you at noon");
        up();
        fileAnswers("orange kettle lamp");
        advance(10);

        EXPECT_TRUE(fields[kEditor].empty());
        ASSERT_EQ(fields[kChat].size(), 1u);
        EXPECT_EQ(firstWords(fields[kChat]), std::vector<std::string>{"see"});
        ASSERT_EQ(surface->notices.size(), 1u);
        EXPECT_NE(surface->notices[0].message.find("no longer in front"), std::string::npos);
        if (c.secret) {
            EXPECT_EQ(archived(), std::vector<std::string>{"see you at noon"});
            EXPECT_EQ(pasteboard->string(), "the user's own");
            EXPECT_NE(surface->notices[0].message.find("Nothing was kept"), std::string::npos);
        } else {
            EXPECT_EQ(archived(), (std::vector<std::string>{"orange kettle lamp", "see you at noon"}));
            EXPECT_EQ(platform::asciiLowercased(pasteboard->string().value_or("")), "orange kettle lamp.");
            EXPECT_NE(surface->notices[0].message.find("on the clipboard"), std::string::npos);
        }
        pasteboard->putContentFromAnotherApp(textContent("the user's own"));
    }
}

// Its paste had begun (the keys waiting for the user's Alt) when the next press came, and that
// press is held for minutes: the older keys never go into the shortcut's grab; both land in
// order once the key is up.
TEST_F(Delivery, ANewerPressHeldForMinutesHoldsTheOlderKeysBack) {
    down();
    say("the first phrase");
    shortcutKeyDown = false;  // Space up, Alt still down: the paste waits for the Alt
    release();
    advance(0.1);
    down();
    advance(200);
    EXPECT_EQ(grabbed, 0);
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(pasteboard->string(), "the user's own") << "the withdrawn paste gave the clipboard back";
    say("the second phrase");
    up();
    advance(10);
    EXPECT_EQ(firstWords(fields[kEditor]), (std::vector<std::string>{"the", "the"}));
    ASSERT_EQ(fields[kEditor].size(), 2u);
    EXPECT_NE(fields[kEditor][0].find("irst"), std::string::npos);
    EXPECT_NE(fields[kEditor][1].find("econd"), std::string::npos);
    EXPECT_EQ(grabbed, 0);
    EXPECT_FALSE(platform.log->contains("Paste failed"));
}

// SIGTERM with a paste under way (its keys waiting for the user's Alt, or sent and the text not yet
// fetched) and with one waiting for a newer press's key: nothing is pasted afterwards, every text
// that did not go out is in history, and the clipboard is the user's again at once, unless keys
// went out: the window reads the clipboard when it handles them, so the text stays for it.
TEST_F(Delivery, QuitGivesTheClipboardBackAndKeepsEveryUnpastedText) {
    enum class At { keysWaitForAlt, textNotYetFetched, pasteHeld };
    for (const auto at : {At::keysWaitForAlt, At::textNotYetFetched, At::pasteHeld}) {
        SCOPED_TRACE(static_cast<int>(at));
        SetUp();
        targetFetches = at != At::textNotYetFetched;
        down();
        say("the phrase before the logout");
        shortcutKeyDown = false;
        if (at == At::textNotYetFetched) keys->setHeldModifiers(0);
        release();
        if (at == At::pasteHeld) {
            advance(0.1);
            down();
            say("the phrase being spoken");
        }
        advance(0.1);
        if (at == At::textNotYetFetched) {
            ASSERT_EQ(keys->posted().size(), 1u);
            EXPECT_NE(pasteboard->string(), "the user's own");
        } else {
            EXPECT_EQ(pasteboard->string(), "the user's own") << "nothing is written while a key is down";
        }
        service->terminate();
        const auto left = at == At::textNotYetFetched ? "The phrase before the logout." : "the user's own";
        EXPECT_EQ(pasteboard->string(), left);
        const auto posted = keys->posted().size();
        keys->setHeldModifiers(0);
        shortcutKeyDown = false;
        targetFetches = true;
        advance(10);
        EXPECT_EQ(keys->posted().size(), posted) << "nothing is pasted after the quit";
        EXPECT_EQ(pasteboard->string(), left);
        auto expected = std::vector<std::string>{"the phrase before the logout"};
        if (at == At::pasteHeld) expected.push_back("the phrase being spoken");
        EXPECT_EQ(archived(), expected);
        ASSERT_FALSE(history->saved.empty());
        EXPECT_EQ(history->saved[0].processedText, "The phrase before the logout.");
    }
}

// The rewrite chord 0.5 s after the release, Alt still held, while the dictation's paste waits:
// the selection is read only once the dictation has landed, and the read's own clipboard change
// never passes for the paste's delivery.
TEST_F(Delivery, TheRewriteChordWaitsForTheDictationInFlight) {
    struct Read {
        bool done = false;
        std::optional<std::string> selection;
    } read;
    down();
    say("please review the draft");
    shortcutKeyDown = false;
    release();
    advance(0.5);
    service->whenDeliveriesDone([&](std::function<void()> finished) {
        clipboard->readSelectedText([&, finished](SelectedText selection) {
            finished();
            read = {true, selection.text};
        });
    });
    advance(0.3);
    EXPECT_FALSE(read.done) << "the copy waits for the paste";
    keys->setHeldModifiers(0);
    advance(5);
    ASSERT_EQ(fields[kEditor].size(), 1u);
    EXPECT_NE(fields[kEditor][0].find("review the draft"), std::string::npos);
    EXPECT_TRUE(read.done);
    EXPECT_EQ(read.selection, std::nullopt);  // nothing selected in the editor
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].pasted);
    EXPECT_EQ(pasteboard->string(), "the user's own");
    EXPECT_FALSE(platform.log->contains("Paste failed"));
}

// The rewrite chord pressed as the dictation shortcut comes up, and held for 1.5 s: its grab
// would take the paste keys. Vantrel's own shortcut holds the paste back until its key is up, and
// the text lands then. A key of another program's held as long takes the keys once the wait for it
// gives up: with no fetch that is no delivery, even into a field known to be editable, and the
// user is told where the text is.
TEST_F(Delivery, TheRewriteChordHeldPastASecondRightAfterTheReleaseHoldsThePasteBack) {
    for (const bool vantrels : {true, false}) {
        SCOPED_TRACE(vantrels ? "the rewrite shortcut" : "another program's shortcut");
        SetUp();
        fields.clear();
        reports.clear();
        surface->notices.clear();
        grabbed = 0;
        ASSERT_EQ(fieldEditable, std::optional<bool>(true));
        down();
        say("please review the draft");
        shortcutKeyDown = false;
        release();  // Space up, Alt still down, and at once Shift and Space again
        shortcutKeyDown = true;
        keys->setHeldModifiers(platform::ModifierFlag::option | platform::ModifierFlag::shift);
        keys->setOtherKeyDown(true);
        if (vantrels) service->setOtherShortcutHeld(true);
        advance(1.5);
        EXPECT_TRUE(fields.empty());
        EXPECT_TRUE(reports.empty()) << "nothing is counted while the keys are held";
        EXPECT_EQ(grabbed, vantrels ? 0 : 1);
        shortcutKeyDown = false;
        keys->setHeldModifiers(0);
        keys->setOtherKeyDown(false);
        if (vantrels) service->setOtherShortcutHeld(false);
        advance(5);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].pasted, vantrels);
        if (vantrels) {
            ASSERT_EQ(fields[kEditor].size(), 1u);
            EXPECT_NE(fields[kEditor][0].find("review the draft"), std::string::npos);
            EXPECT_EQ(pasteboard->string(), "the user's own");
            EXPECT_TRUE(surface->notices.empty());
        } else {
            EXPECT_TRUE(fields.empty());
            ASSERT_EQ(surface->notices.size(), 1u);
            EXPECT_NE(surface->notices[0].message.find("No text field took the paste"), std::string::npos);
            EXPECT_NE(pasteboard->string().value_or("").find("review the draft"), std::string::npos)
                << "on the clipboard, as the notice says";
        }
    }
}

// Two dictations into one field read as two sentences. The second goes in with one space before it
// where what stands before the cursor ends a word or a sentence: as the field tells it, or, where
// the field tells nothing (Tk, a late answer), as Vantrel's own paste left it, while nothing since
// may have moved the cursor. Only the pasted text has the space: history, the rewrite's last text
// and the report keep the text as said.
TEST_F(Delivery, ASecondDictationIntoTheSameFieldStartsWithASpaceOnlyAfterWhatWantsOne) {
    const platform::RunningApplication editor{"org.example.Editor", "Editor", 4242, false};
    const platform::RunningApplication terminal{"org.example.Terminal", "Terminal", 4343, true,
                                                platform::PasteKeys::controlShiftV};
    struct Case {
        const char* name;
        std::optional<std::string> beforeCaret;  // what the field tells at the second paste; nothing: nothing
        std::function<void()> between;           // what happens after the first paste
        bool space;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"the field: after a sentence", "the quarterly report.", nothing, true},
        {"the field: after a word", "the quarterly report", nothing, true},
        {"the field: after a digit", "in room 12", nothing, true},
        {"the field: after a question", "are you in?", nothing, true},
        {"the field: after a closing bracket", "(see below)", nothing, true},
        {"the field: after a closing quote", "she said \"yes\"", nothing, true},
        {"the field: after a typographic closing quote", "she said \u201cyes\u201d", nothing, true},
        {"the field: after an emoji", "Great job \U0001F44D", nothing, true},
        {"the field: after a symbol", "up 5%", nothing, true},
        {"the field: at its start", "", nothing, false},
        {"the field: at the start of a line", "Dear Anna,\n", nothing, false},
        {"the field: after a space", "the report ", nothing, false},
        {"the field: after a tab", "total:\t", nothing, false},
        {"the field: after (", "see (", nothing, false},
        {"the field: after [", "see [", nothing, false},
        {"the field: after {", "see {", nothing, false},
        {"the field: after an opening quote", "she said \"", nothing, false},
        {"the field: after a typographic opening quote", "she said \u201c", nothing, false},
        {"the field: after a dash", "and then -", nothing, false},
        {"nothing told, nothing since the paste", std::nullopt, nothing, true},
        {"nothing told, a key or a click since", std::nullopt, [&] { workspace->userActs(); }, false},
        {"nothing told, another window came and went", std::nullopt,
         [&] {
             workspace->setActiveWindow(kChat);
             workspace->setActiveWindow(kEditor);
         },
         false},
        {"nothing told, the desktop does not count input", std::nullopt,
         [&] { workspace->setUserInputReported(false); }, false},
        {"nothing told, into another window", std::nullopt, [&] { workspace->setActiveWindow(kChat); }, false},
        {"a terminal", "the quarterly report.", [&] { workspace->setFrontmost(terminal); }, false},
        {"a password field", "the quarterly report.", [&] { field = FocusedFieldKind::secure; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        workspace->setFrontmost(editor);
        accessibility->setTextBeforeCaret("");
        dictate("the quarterly report");
        advance(5);
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0].second, "The quarterly report.") << "nothing before it: no space";

        accessibility->setTextBeforeCaret(c.beforeCaret);
        c.between();
        const int reads = accessibility->caretReads();
        dictate("lunch is on me today");
        advance(5);
        ASSERT_EQ(landed.size(), 2u);
        if (field == FocusedFieldKind::secure) {
            EXPECT_EQ(landed[1].second, "lunch is on me today") << "pasted as said";
            EXPECT_EQ(accessibility->caretReads(), reads) << "a password field's text is never asked for";
            EXPECT_EQ(history->saved.size(), 1u);
            continue;
        }
        EXPECT_EQ(landed[1].second, c.space ? " Lunch is on me today." : "Lunch is on me today.");
        ASSERT_EQ(history->saved.size(), 2u);
        EXPECT_EQ(history->saved[1].processedText, "Lunch is on me today.");
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].deliveredText, "Lunch is on me today.");
        EXPECT_EQ(rewrite->lastPolishedText(), "Lunch is on me today.");
        EXPECT_FALSE(platform.log->contains("Paste failed"));
    }
}

// A dictation wholly taken back pastes nothing: no keys, the clipboard as it was, and the field as
// Vantrel knew it. The next one into a field that tells nothing (a Tk entry) still follows the
// last paste there, with its space: two sentences, not one glued to the other.
TEST_F(Delivery, ADictationWhollyTakenBackLeavesTheFieldAsItWas) {
    fresh();
    workspace->setFrontmost(platform::RunningApplication{"org.example.Editor", "Editor", 4242, false});
    accessibility->setTextBeforeCaret(std::nullopt);
    dictate("the report is ready for tomorrow");
    advance(5);
    const auto keysSent = keys->posted().size();
    const auto clipboardChanges = pasteboard->changeCount();

    dictate("thank you for the update scratch that");
    advance(5);
    EXPECT_EQ(keys->posted().size(), keysSent);
    EXPECT_EQ(pasteboard->changeCount(), clipboardChanges);
    EXPECT_EQ(pasteboard->string(), "the user's own");

    dictate("thank you for the update");
    advance(5);
    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0].second, "The report is ready for tomorrow.");
    EXPECT_EQ(landed[1].second, " Thank you for the update.");
    EXPECT_FALSE(platform.log->contains("Paste failed"));
}

// With the clipboard left as it is after a paste, what stays there is the text as History has it:
// the space went into the field only.
TEST_F(Delivery, TheClipboardKeepsTheTextWithoutTheSpaceItWentInWith) {
    fresh();
    handling = ClipboardHandling::dontModify;
    accessibility->setTextBeforeCaret("The quarterly report.");
    dictate("lunch is on me today");
    advance(5);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].second, " Lunch is on me today.");
    EXPECT_EQ(pasteboard->string(), "Lunch is on me today.");
    EXPECT_EQ(history->saved.back().processedText, "Lunch is on me today.");
}

// Vantrel's own last paste is what stands before the cursor only while it landed: a paste nobody
// took says nothing about the field, and a password pasted there leaves nothing to remember.
TEST_F(Delivery, WhatAPasteLeftBeforeTheCursorCountsOnlyOnceItLanded) {
    // A password that landed leaves text nobody may know; a paste nobody took moved no cursor, and
    // what stood before it still does.
    for (const bool secret : {false, true}) {
        SCOPED_TRACE(secret ? "a password pasted between" : "a paste nobody took between");
        fresh();
        dictate("the quarterly report");
        advance(5);
        if (secret) {
            field = FocusedFieldKind::secure;
        } else {
            targetFetches = false;
            fieldEditable = false;
        }
        dictate("the door code is four four one two");
        advance(5);
        field = FocusedFieldKind::standard;
        fieldEditable = true;
        targetFetches = true;
        dictate("lunch is on me today");
        advance(5);
        ASSERT_EQ(landed.size(), secret ? 3u : 2u);
        EXPECT_EQ(landed.back().second, secret ? "Lunch is on me today." : " Lunch is on me today.");
    }
}

// A program stopped while the user speaks (SIGSTOP; or busy) handles its paste keys only once it
// runs again. Its paste is on its way, not failed: the user is told it will land, the row is kept,
// and a second dictation into the same field waits behind it rather than sending keys the woken
// program would handle after the first ones, reading one text twice. Both land once, in order,
// the second as a sentence of its own after the first; the clipboard is the user's again after.
TEST_F(Delivery, TwoDictationsIntoAStoppedProgramLandOnceEachInOrder) {
    stop(kEditor);
    dictate("the quarterly report");
    advance(2);
    EXPECT_TRUE(surface->notices.empty()) << "a short stall is no news";
    advance(2);
    ASSERT_EQ(surface->notices.size(), 1u);
    EXPECT_EQ(surface->notices[0].title, "Paste Waiting");
    EXPECT_EQ(archived(), std::vector<std::string>{"the quarterly report"}) << "kept in History meanwhile";
    EXPECT_EQ(state->currentStatus(), "idle");
    dictate("lunch is on me today");
    advance(10);
    EXPECT_EQ(queuedChords[kEditor], 1) << "no keys for the second while the first is not handled";
    EXPECT_EQ(pasteboard->string(), "The quarterly report.");
    resume(kEditor);
    advance(5);
    EXPECT_EQ(fields[kEditor], (std::vector<std::string>{"The quarterly report.", " Lunch is on me today."}));
    EXPECT_EQ(archived(), (std::vector<std::string>{"the quarterly report", "lunch is on me today"}));
    EXPECT_FALSE(platform.log->contains("Paste failed"));
    EXPECT_EQ(surface->notices.size(), 1u);
    EXPECT_EQ(pasteboard->string(), "the user's own");
    EXPECT_EQ(clipboard->stalledPastes(), 0u);
    EXPECT_EQ(pasteboard->holdCount(), 0u);
}

// Meanwhile the user dictates into another window: it lands there at once, and the stopped
// program, once it runs, still reads its own text (the display names who asks), never the chat's.
// The user's clipboard comes back only once no window has keys to handle: under a stopped program
// it would be what that program pastes.
TEST_F(Delivery, ADictationIntoAnotherWindowNeverChangesWhatAStoppedProgramReads) {
    stop(kEditor);
    dictate("the quarterly report");
    advance(4);
    workspace->setActiveWindow(kChat);
    dictate("lunch is on me today");
    advance(3);
    EXPECT_EQ(fields[kChat], std::vector<std::string>{"Lunch is on me today."});
    EXPECT_NE(pasteboard->string(), "the user's own") << "nothing put back under the stopped program";
    workspace->setActiveWindow(kEditor);
    resume(kEditor);
    advance(3);
    EXPECT_EQ(fields[kEditor], std::vector<std::string>{"The quarterly report."});
    EXPECT_EQ(fields[kChat].size(), 1u);
    EXPECT_FALSE(platform.log->contains("Paste failed"));
    EXPECT_EQ(pasteboard->string(), "the user's own");
}

// "Failed" only on the window's word: it ran again and its keys took nothing, or it closed. Until
// then nothing says failed, and the notice then says where the text is (History), not which keys
// would paste it: the clipboard may hold another text by then.
TEST_F(Delivery, AStoppedProgramsPasteFailsOnlyOnItsAnswerOrItsEnd) {
    const auto failures = [&](const std::string& why) {
        int n = 0;
        for (const auto& l : platform.log->lines())
            n += l.line.find("[ERROR] Paste failed: " + why) != std::string::npos;
        return n;
    };
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the window closes" : "it runs again and takes nothing");
        fresh();
        surface->notices.clear();
        const int before = failures("");
        fieldEditable = std::nullopt;  // a field nothing can be learned about (Tk's): only a fetch tells
        stop(kEditor);
        dictate("the quarterly report");
        advance(30);
        EXPECT_EQ(failures(""), before);
        if (closes)
            workspace->removeWindow(kEditor);
        else
            resume(kEditor, false);
        advance(1);
        EXPECT_EQ(failures(""), before + (closes ? 1 : 0)) << "a second and a half for its fetch";
        advance(2);
        EXPECT_EQ(failures(closes ? "The window you dictated into closed" : "No text field took the paste"), 1);
        ASSERT_EQ(surface->notices.size(), 2u);
        EXPECT_EQ(surface->notices[0].title, "Paste Waiting");
        EXPECT_EQ(surface->notices[1].title, "Paste Failed");
        EXPECT_NE(surface->notices[1].message.find("in History"), std::string::npos);
        EXPECT_EQ(surface->notices[1].message.find("press"), std::string::npos);
        EXPECT_EQ(archived(), std::vector<std::string>{"the quarterly report"});
        workspace->addWindow(kEditor, {0, 0, 400, 300});
        stopped.clear();
        queuedChords.clear();
    }
}

// A quit while the program is stopped: the text stays on the clipboard (the program reads it when
// it runs, and the clipboard manager keeps it), not the content it replaced, and it is in History.
TEST_F(Delivery, AQuitWhileAProgramHasNotTakenItsPasteLeavesTheTextOnTheClipboard) {
    stop(kEditor);
    dictate("the quarterly report");
    advance(4);
    service->terminate();
    EXPECT_EQ(pasteboard->string(), "The quarterly report.");
    EXPECT_EQ(archived(), std::vector<std::string>{"the quarterly report"});
    advance(5);
    EXPECT_EQ(pasteboard->string(), "The quarterly report.");
}

// ...but never a password, which the clipboard manager would keep in the clear once Vantrel is
// gone: what the user had copied comes back, as after any paste.
TEST_F(Delivery, AQuitWhileAProgramHasNotTakenAPasswordPutsBackWhatTheUserCopied) {
    pasteboard->setString("copied earlier");
    field = FocusedFieldKind::secure;
    stop(kEditor);
    dictate("open sesame");
    advance(4);
    service->terminate();
    advance(5);
    EXPECT_EQ(pasteboard->string(), "copied earlier");
    EXPECT_TRUE(archived().empty());
}

// Another program takes the clipboard (the user copies elsewhere) while a stopped program has not
// read its paste: Vantrel cannot stop it and never takes the clipboard back. It says the window
// may paste what was copied, keeps the row, and never calls the dictation complete. Before the
// stall is noted, and after it; a copy once the text has landed changes nothing.
TEST_F(Delivery, ACopyElsewhereBeforeTheWindowReadItsPasteIsToldAndStaysTheUsers) {
    struct Case {
        const char* name;
        double copyAfter;  // from the release
        bool landsFirst;
    };
    for (const auto& c : {Case{"before the stall is noted", 2, false}, Case{"after it", 5, false},
                          Case{"after the paste landed", 2, true}}) {
        SCOPED_TRACE(c.name);
        fresh();
        surface->notices.clear();
        fields.clear();
        if (!c.landsFirst) stop(kEditor);
        dictate("the quarterly report");
        advance(c.copyAfter);
        pasteboard->putContentFromAnotherApp(textContent("USER COPY"));
        advance(1);
        resume(kEditor);
        advance(3);
        EXPECT_EQ(pasteboard->string(), "USER COPY");
        EXPECT_EQ(archived(), std::vector<std::string>{"the quarterly report"});
        if (c.landsFirst) {
            EXPECT_EQ(fields[kEditor], std::vector<std::string>{"The quarterly report."});
            EXPECT_TRUE(platform.log->contains("Dictation session complete"));
            EXPECT_TRUE(surface->notices.empty());
            continue;
        }
        EXPECT_EQ(fields[kEditor], std::vector<std::string>{"USER COPY"}) << "what the window got";
        EXPECT_TRUE(platform.log->contains("Another program took the clipboard before the window read the paste"));
        EXPECT_TRUE(platform.log->contains("[ERROR] Paste failed: Another program took the clipboard"));
        EXPECT_FALSE(platform.log->contains("Dictation session complete"));
        ASSERT_FALSE(surface->notices.empty());
        const auto& told = surface->notices.back();
        EXPECT_EQ(told.title, "Paste Failed");
        EXPECT_NE(told.message.find("may have pasted that instead"), std::string::npos) << told.message;
        EXPECT_NE(told.message.find("in History"), std::string::npos) << told.message;
        stopped.clear();
        queuedChords.clear();
    }
}

// Two windows of one stopped program (one X client): the second dictation, into window two, waits
// behind the first, which the program would otherwise be served for both; once it runs, each
// window gets its own text. Beside it, a window of another program goes at once (above).
TEST_F(Delivery, TwoWindowsOfOneStoppedProgramEachGetTheirOwnText) {
    workspace->setSameClient(kEditor, kChat);
    stop(kEditor);
    stop(kChat);
    dictate("the quarterly report");
    advance(4);
    workspace->setActiveWindow(kChat);
    dictate("lunch is on me today");
    advance(5);
    EXPECT_EQ(queuedChords[kChat], 0) << "no keys into the program before it handled the first ones";
    resume(kEditor);
    resume(kChat);
    advance(5);
    EXPECT_EQ(fields[kEditor], std::vector<std::string>{"The quarterly report."});
    EXPECT_EQ(fields[kChat], std::vector<std::string>{"Lunch is on me today."});
    EXPECT_FALSE(platform.log->contains("Paste failed"));
    EXPECT_EQ(archived(), (std::vector<std::string>{"the quarterly report", "lunch is on me today"}));
}

// A quit while a window has not read its paste: what another program put on the clipboard since
// stays (the user's newer copy); without such a copy the text stays for the window. The keys went
// out a second before the quit (not yet a stall) or long before: either way the paste is on its
// way, its text is what the clipboard keeps and History has it, never what "Preserve content"
// would have put back under the window.
TEST_F(Delivery, AQuitWhileAWindowHasNotReadItsPasteKeepsItsTextAndNeverTakesANewerCopy) {
    struct Case {
        const char* name;
        double quitAfter;
        bool userCopies;
    };
    for (const auto& c : {Case{"1 s after the keys", 1, false}, Case{"1 s after the keys, the user copied", 1, true},
                          Case{"stalled", 4, false}, Case{"stalled, the user copied", 4, true}}) {
        SCOPED_TRACE(c.name);
        fresh();
        stop(kEditor);
        dictate("the quarterly report");
        advance(c.quitAfter);
        ASSERT_EQ(queuedChords[kEditor], 1) << "the keys went out";
        if (c.userCopies) pasteboard->putContentFromAnotherApp(textContent("USER COPY"));
        service->terminate();
        advance(5);
        EXPECT_EQ(pasteboard->string(), c.userCopies ? "USER COPY" : "The quarterly report.");
        EXPECT_EQ(archived(), std::vector<std::string>{"the quarterly report"});
        EXPECT_FALSE(platform.log->contains("dictation abandoned, nothing pasted"));
        stopped.clear();
        queuedChords.clear();
    }
}

// Two dictations wait on a stopped program at the quit, the second held back behind the first (its
// keys never sent), into the same window or into another window of the program: the keys that
// went out read the clipboard once the program runs, and the text they were sent for is what it
// keeps. The second is in History, and the log says its paste never went out.
TEST_F(Delivery, AQuitWithASecondPasteHeldBackKeepsTheTextWhoseKeysWentOut) {
    for (const bool intoTheSecondWindow : {false, true}) {
        SCOPED_TRACE(intoTheSecondWindow ? "the second into window two" : "both into one window");
        constexpr const char* kNotSent = "Quit before the paste keys went out: nothing pasted; what was heard is kept in "
                                         "history";
        const int notSentBefore = told(kNotSent);
        fresh();
        fields.clear();
        workspace->setSameClient(kEditor, kChat);
        stop(kEditor);
        stop(kChat);
        dictate("the quarterly report");
        advance(4);
        if (intoTheSecondWindow) workspace->setActiveWindow(kChat);
        dictate("lunch is on me today");
        advance(2);
        ASSERT_EQ(queuedChords[kEditor] + queuedChords[kChat], 1) << "the second's keys are held back";
        service->terminate();
        advance(5);
        EXPECT_EQ(pasteboard->string(), "The quarterly report.");
        EXPECT_EQ(archived(), (std::vector<std::string>{"the quarterly report", "lunch is on me today"}));
        EXPECT_EQ(told(kNotSent) - notSentBefore, 1);
        EXPECT_FALSE(platform.log->contains("dictation abandoned, nothing pasted"));
        resume(kEditor);
        resume(kChat);
        EXPECT_EQ(fields[kEditor], std::vector<std::string>{"The quarterly report."});
        EXPECT_TRUE(fields[kChat].empty());
        stopped.clear();
        queuedChords.clear();
        workspace->setActiveWindow(kEditor);
    }
}

// Two stopped programs have not read their pastes at the quit. Once Vantrel is gone one clipboard
// serves both, so with two different texts it keeps neither: what the user had comes back (or,
// with nothing to put back, the clipboard is left empty), and no window reads the other's text.
// The same text for both is kept: each window reads its own. Either way both are in History.
TEST_F(Delivery, AQuitWithTwoProgramsWaitingForTheirOwnTextsGivesNeitherTheOthers) {
    struct Case {
        const char* name;
        std::string second;
        ClipboardHandling handling;
        std::optional<std::string> left;  // nothing: the clipboard is empty
    };
    for (const auto& c : {Case{"two texts, the user's content to put back", "lunch is on me today",
                               ClipboardHandling::preserveContent, "the user's own"},
                          Case{"two texts, the text left on the clipboard", "lunch is on me today",
                               ClipboardHandling::dontModify, std::nullopt},
                          Case{"one text for both", "the quarterly report", ClipboardHandling::dontModify,
                               "The quarterly report."}}) {
        SCOPED_TRACE(c.name);
        const int toldBefore = told("the clipboard keeps none of them");
        fresh();
        fields.clear();
        handling = c.handling;
        stop(kEditor);
        dictate("the quarterly report");
        advance(4);
        workspace->setActiveWindow(kChat);
        stop(kChat);
        dictate(c.second);
        advance(4);
        ASSERT_EQ(queuedChords[kEditor], 1);
        ASSERT_EQ(queuedChords[kChat], 1);
        service->terminate();
        advance(5);
        EXPECT_EQ(pasteboard->string(), c.left);
        EXPECT_EQ(archived(), (std::vector<std::string>{"the quarterly report", c.second}));
        EXPECT_EQ(told("the clipboard keeps none of them") - toldBefore, !c.left || *c.left == "the user's own" ? 1 : 0);
        // Vantrel is gone: nothing is served per window any more, only what the clipboard holds.
        pasteboard->releaseHold(kEditor);
        pasteboard->releaseHold(kChat);
        resume(kEditor);
        resume(kChat);
        const auto got = [&](WindowId w) { return fields[w].empty() ? std::string() : fields[w].front(); };
        EXPECT_EQ(got(kEditor).find("Lunch"), std::string::npos) << got(kEditor);
        EXPECT_EQ(got(kChat).find(c.second == "the quarterly report" ? "Lunch" : "quarterly"), std::string::npos)
            << got(kChat);
        stopped.clear();
        queuedChords.clear();
        workspace->setActiveWindow(kEditor);
        handling = ClipboardHandling::preserveContent;
    }
}

// A local model that answers one text, at once.
struct AnsweringModel final : LocalRewriteModel {
    std::string answer;
    bool isModelAvailable(bool) override { return true; }
    std::string rewrite(const std::string&, const std::string&, double, double) override { return answer; }
};

// The palette's result is ready while a dictation's keys still wait for the user's Alt: it takes
// its turn behind it. The dictation lands in its window, then the rewrite replaces the selection
// in the chat window it was read from; both say they succeeded because both did.
TEST_F(Delivery, ThePalettesPasteTakesItsTurnBehindTheDictationWaiting) {
    constexpr const char* kSelected = "we need to ship the new release on friday";
    auto model = std::make_shared<AnsweringModel>();
    model->answer = "We must ship the new release on Friday.";
    auto rewrites = RewriteService::make({nullptr, model, nullptr, [] { return AppSettings{}; }, nullptr, nullptr});
    auto palette = PaletteRewriter::make(
        {rewrites, makeRewriteClipboard(clipboard), workspace, [] { return false; },
         [this](std::function<void(std::function<void()>)> use) { service->whenDeliveriesDone(std::move(use)); }});
    const platform::RunningApplication chatApp{"org.example.Chat", "Chat", 77, false};

    down();
    say("please review the draft");
    shortcutKeyDown = false;
    release();  // Alt still held: the dictation's keys wait
    pasteboard->setSelectedText(std::string(kSelected));
    std::optional<PaletteResult> rewritten;
    palette->paletteRewrite(RewriteAction::fixWriting, std::string(kSelected), PaletteTarget{chatApp, kChat},
                            [&](PaletteResult r) { rewritten = r; });
    advance(0.5);
    EXPECT_TRUE(landed.empty());
    EXPECT_FALSE(rewritten);
    keys->setHeldModifiers(0);
    advance(5);

    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0].first, kEditor);
    EXPECT_NE(landed[0].second.find("review the draft"), std::string::npos);
    EXPECT_EQ(landed[1], std::make_pair(kChat, model->answer));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].pasted);
    EXPECT_EQ(rewritten, (PaletteResult{"Rewrote: Fix Writing", true}));
    EXPECT_EQ(pasteboard->string(), "the user's own");
    EXPECT_FALSE(platform.log->contains("Paste failed"));
}

// The palette's put-back goes through the same turn and the same window: into a program that has
// not handled a dictation's paste keys yet, it waits behind them, and each text lands once.
TEST_F(Delivery, ThePalettesPasteIntoAStoppedProgramWaitsBehindItsDictation) {
    constexpr const char* kSelected = "we need to ship the new release on friday";
    auto model = std::make_shared<AnsweringModel>();
    model->answer = "We must ship the new release on Friday.";
    auto rewrites = RewriteService::make({nullptr, model, nullptr, [] { return AppSettings{}; }, nullptr, nullptr});
    auto palette = PaletteRewriter::make(
        {rewrites, makeRewriteClipboard(clipboard), workspace, [] { return false; },
         [this](std::function<void(std::function<void()>)> use) { service->whenDeliveriesDone(std::move(use)); }});
    const platform::RunningApplication chatApp{"org.example.Chat", "Chat", 77, false};

    workspace->setActiveWindow(kChat);
    stop(kChat);
    dictate("please review the draft");
    advance(4);
    pasteboard->setSelectedText(std::string(kSelected));
    std::optional<PaletteResult> rewritten;
    palette->paletteRewrite(RewriteAction::fixWriting, std::string(kSelected), PaletteTarget{chatApp, kChat},
                            [&](PaletteResult r) { rewritten = r; });
    advance(10);
    EXPECT_FALSE(rewritten);
    EXPECT_EQ(queuedChords[kChat], 1);
    resume(kChat);
    advance(5);
    ASSERT_EQ(fields[kChat].size(), 2u);
    EXPECT_NE(fields[kChat][0].find("review the draft"), std::string::npos);
    EXPECT_EQ(fields[kChat][1], model->answer);
    EXPECT_EQ(rewritten, (PaletteResult{"Rewrote: Fix Writing", true}));
    EXPECT_FALSE(platform.log->contains("Paste failed"));
    EXPECT_EQ(pasteboard->string(), "the user's own");
}

// The palette's put-back into a stopped program loses the clipboard to a copy the user makes
// meanwhile: the result is not copied over that copy (it would take it back), and the palette says
// it failed.
TEST_F(Delivery, ThePalettesPasteLostToACopyElsewhereLeavesTheCopy) {
    constexpr const char* kSelected = "we need to ship the new release on friday";
    auto model = std::make_shared<AnsweringModel>();
    model->answer = "We must ship the new release on Friday.";
    auto rewrites = RewriteService::make({nullptr, model, nullptr, [] { return AppSettings{}; }, nullptr, nullptr});
    auto palette = PaletteRewriter::make(
        {rewrites, makeRewriteClipboard(clipboard), workspace, [] { return false; },
         [this](std::function<void(std::function<void()>)> use) { service->whenDeliveriesDone(std::move(use)); }});
    const platform::RunningApplication chatApp{"org.example.Chat", "Chat", 77, false};
    workspace->setActiveWindow(kChat);
    stop(kChat);
    pasteboard->setSelectedText(std::string(kSelected));
    std::optional<PaletteResult> rewritten;
    palette->paletteRewrite(RewriteAction::fixWriting, std::string(kSelected), PaletteTarget{chatApp, kChat},
                            [&](PaletteResult r) { rewritten = r; });
    advance(1);
    ASSERT_EQ(queuedChords[kChat], 1);
    pasteboard->putContentFromAnotherApp(textContent("USER COPY"));
    advance(5);
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(rewritten->success);
    EXPECT_EQ(pasteboard->string(), "USER COPY");
    resume(kChat);
    advance(2);
    EXPECT_EQ(pasteboard->string(), "USER COPY");
}

}  // namespace
}  // namespace vantrel
