#pragma once

#include "app/HeldShortcut.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// A stored shortcut ("option+space") as this desktop's keyboard labels it ("Alt + Space"): the
// views tell the user the shortcut they configured, not the default.
std::string shortcutDisplayText(std::string_view shortcut);

// ModifierFlag values as the keyboard labels them, in the desktop's order ("Alt + Shift").
std::string modifierFlagsText(std::uint64_t flags);

// What the views say while something keeps a stored shortcut, so pressing it never reaches
// Vantrel: a headline ("Alt + Space is not working"), the short reason a chip has room for, what
// keeps it ("your desktop or another program"), and the whole reason with the way out, for the
// shortcut of `what` ("dictation", "rewrite").
std::string heldShortcutHeadline(std::string_view shortcut);
std::string heldShortcutChip(const HeldShortcut& held);
std::string heldShortcutHolder(const HeldShortcut& held);
// One line for a list of shortcuts: "Alt + Space is taken by ..., so it does nothing."
std::string heldShortcutNote(const HeldShortcut& held);
std::string heldShortcutReason(const HeldShortcut& held, std::string_view what = "dictation");

}  // namespace vantrel
