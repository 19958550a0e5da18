#pragma once

#include "platform/Workspace.h"

#include <optional>

namespace vantrel {

// The application in front as the part of its window that has the keyboard is. A window that
// shows Konsole's terminal in a panel beside a document (Kate) is both a terminal and an editor:
// where the accessibility service tells, the panel is a terminal pasting with Ctrl+Shift+V and the
// document an ordinary field pasting with Ctrl+V. Where it does not, the window stays what it is:
// one whose paste tries the panel's keys first.
inline platform::RunningApplication focusedPart(platform::RunningApplication application,
                                                std::optional<bool> terminalFocused) {
    if (application.pasteKeys != platform::PasteKeys::controlShiftVInPanel || !terminalFocused) return application;
    application.isTerminal = *terminalFocused;
    application.pasteKeys = *terminalFocused ? platform::PasteKeys::controlShiftV : platform::PasteKeys::controlV;
    return application;
}

}  // namespace vantrel
