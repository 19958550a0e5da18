#pragma once

#include <optional>
#include <string>

namespace vantrel::platform {

// Asked before Qt starts: Qt's X11 platform aborts the process (a core dump) when it cannot
// connect to its display, which says nothing of why to a user whose session ended during an
// autostart or who logged in over ssh.
//
// Why no X server can be reached at `display` (Qt's -display option), or at $DISPLAY when that is
// nothing, in words that name the display; nothing when one there accepted a connection (which is
// closed again).
std::optional<std::string> unreachableXDisplay(const std::optional<std::string>& display);

}  // namespace vantrel::platform
