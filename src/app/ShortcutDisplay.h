#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// A stored shortcut ("option+space") as this desktop's keyboard labels it ("Alt + Space"): the
// views tell the user the shortcut they configured, not the default.
std::string shortcutDisplayText(std::string_view shortcut);

// What the views say while the desktop holds the stored dictation shortcut, so pressing it never
// reaches Vantrel: a headline ("Alt + Space is not working"), the short reason a chip has room for,
// and the whole reason with the way out.
std::string heldShortcutHeadline(std::string_view shortcut);
std::string heldShortcutChip();
std::string heldShortcutReason(std::string_view shortcut);

}  // namespace vantrel
