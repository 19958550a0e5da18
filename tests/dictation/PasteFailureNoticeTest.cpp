#include "dictation/PasteChord.h"
#include "dictation/PasteFailureNotice.h"

#include <gtest/gtest.h>

using namespace vantrel;

// The notice says where the text is; a secret is never said to be anywhere.
TEST(PasteFailureNotice, SaysWhereTheTextIs) {
    struct Case {
        PasteError error;
        bool secret;
        const char* where;
    } cases[] = {
        {PasteError::pasteNotReceived, false, "The text is on the clipboard: press Ctrl+V to paste it."},
        {PasteError::keySimulationFailed, false, "The text is on the clipboard: press Ctrl+V to paste it."},
        {PasteError::clipboardCopyFailed, false, "The text is in History."},
        {PasteError::noAccessibilityPermission, false, "The text is in History."},
        {PasteError::pasteNotReceived, true, "Nothing was kept; dictate it again."},
        {PasteError::clipboardCopyFailed, true, "Nothing was kept; dictate it again."},
    };
    for (const auto& c : cases) {
        const auto notice = pasteFailureNotice(c.error, c.secret);
        EXPECT_EQ(notice.title, "Paste Failed");
        const std::string where = c.where;
        ASSERT_GE(notice.message.size(), where.size());
        EXPECT_EQ(notice.message.substr(notice.message.size() - where.size()), where) << notice.message;
        EXPECT_GT(notice.message.size(), where.size() + 1);  // a reason comes first
    }
    // In a terminal Ctrl+V types a control character: the notice names the keys that paste there.
    for (const char* keys : {"Ctrl+Shift+V", "Shift+Insert"}) {
        const auto message = pasteFailureNotice(PasteError::pasteNotReceived, false, keys).message;
        EXPECT_NE(message.find(std::string("press ") + keys + " to paste it."), std::string::npos) << message;
        EXPECT_EQ(message.find("Ctrl+V"), std::string::npos) << message;
    }
    // A terminal no table names pastes, and is told to paste, with the chord every family and
    // every text field takes.
    platform::RunningApplication unknownTerminal{"Quietterm", "Quietterm", 5, true};
    EXPECT_EQ(pasteChord(platform::pasteKeysFor(unknownTerminal)).keys, "Shift+Insert");
    unknownTerminal.isTerminal = false;
    EXPECT_EQ(pasteChord(platform::pasteKeysFor(unknownTerminal)).keys, "Ctrl+V");
    // Kate with Konsole's terminal in a panel: the panel's keys, and the window's own for the rest
    // of it (Shift+Insert, which both take, opens a dialog there).
    platform::RunningApplication kate{"kate", "kate", 6, true, platform::PasteKeys::controlShiftVInPanel};
    const auto message =
        pasteFailureNotice(PasteError::pasteNotReceived, false, pasteChord(platform::pasteKeysFor(kate)).keys).message;
    EXPECT_NE(message.find("press Ctrl+Shift+V in the terminal panel (Ctrl+V elsewhere) to paste it."),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("Shift+Insert"), std::string::npos) << message;
}

// A paste into a program that has not responded is on its way: no keys to press (they would paste
// it twice), and History is named only for what it keeps, never a secret.
TEST(PasteFailureNotice, AWaitingPasteNamesNoKeysAndNoHistoryForASecret) {
    for (const bool secret : {false, true}) {
        const auto waiting = pasteWaitingNotice(secret);
        EXPECT_EQ(waiting.title, "Paste Waiting");
        EXPECT_EQ(waiting.message.find("press"), std::string::npos) << waiting.message;
        EXPECT_EQ(waiting.message.find("History") != std::string::npos, !secret) << waiting.message;
        const auto late = latePasteFailureNotice(PasteError::pasteNotReceived, secret);
        EXPECT_EQ(late.title, "Paste Failed");
        EXPECT_EQ(late.message.find("press"), std::string::npos) << late.message;
        EXPECT_EQ(late.message.find("History") != std::string::npos, !secret) << late.message;
    }
}
