#include "app/ShortcutDisplay.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Every view names a shortcut through this one function: the stored spellings (any case, blanks,
// sided modifiers, the order a recorder or a hand-edited file gives) all read the same way.
TEST(ShortcutDisplay, OneSpellingForEveryStoredForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"option+space", "Alt + Space"},
        {"OPTION + Space", "Alt + Space"},
        {"control+option+d", "Ctrl + Alt + D"},
        {"option+control+d", "Ctrl + Alt + D"},
        {"option+shift+space", "Alt + Shift + Space"},
        {"cmd + Shift+a", "Shift + Super + A"},
        {"command_left+d", "Super + D"},
        {" control + F5 ", "Ctrl + F5"},
        {"control+right", "Ctrl + Right"},
        {"escape", "Esc"},
        {"delete", "Backspace"},
        {"alt+alt+x", "Alt + X"},
        {"shift", "Shift"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(vantrel::shortcutDisplayText(stored), shown) << stored;
}

TEST(ShortcutDisplay, HeldTextsNameTheStoredShortcut) {
    EXPECT_EQ(vantrel::heldShortcutHeadline("control+option+d"), "Ctrl + Alt + D is not working");
    const auto reason = vantrel::heldShortcutReason("control+option+d");
    EXPECT_NE(reason.find("keeps Ctrl + Alt + D for itself"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("Alt + Space"), std::string::npos) << reason;
}

}  // namespace
