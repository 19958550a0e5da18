#pragma once

#include <string>
#include <string_view>

namespace vantrel::ui {

// A stored shortcut ("option+space") as this desktop's keyboard labels it ("Alt + Space"): the
// Dictate page tells the user the shortcut they configured, not the default.
std::string shortcutDisplayText(std::string_view shortcut);

}  // namespace vantrel::ui
