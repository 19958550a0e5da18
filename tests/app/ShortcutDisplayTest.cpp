#include "app/ShortcutDisplay.h"

#include "platform/HotKeys.h"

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
    const auto reason = vantrel::heldShortcutReason({"control+option+d"});
    EXPECT_NE(reason.find("keeps Ctrl + Alt + D for itself"), std::string::npos) << reason;
    EXPECT_NE(reason.find("another dictation shortcut"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("Alt + Space"), std::string::npos) << reason;
    EXPECT_EQ(vantrel::heldShortcutChip({"control+option+d"}), "Taken by your desktop");
}

// The layout switch is named by its own keys, and what to change is the switch, not the chord.
TEST(ShortcutDisplay, AShortcutTheLayoutSwitchTakesNamesTheSwitch) {
    using vantrel::HeldShortcut;
    namespace flag = vantrel::platform::ModifierFlag;
    const HeldShortcut held{"option+shift+space", HeldShortcut::Holder::layoutSwitch, flag::option | flag::shift};
    EXPECT_EQ(vantrel::modifierFlagsText(flag::shift | flag::control | flag::command), "Ctrl + Shift + Super");
    EXPECT_EQ(vantrel::heldShortcutChip(held), "Taken by the layout switch");
    EXPECT_EQ(vantrel::heldShortcutHolder(held), "your keyboard's layout switch (Alt + Shift)");
    const auto reason = vantrel::heldShortcutReason(held, "rewrite");
    EXPECT_NE(reason.find("switches its layout on Alt + Shift, so pressing Alt + Shift + Space changes the layout"),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find("another rewrite shortcut"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("free "), std::string::npos) << reason;
}

}  // namespace
