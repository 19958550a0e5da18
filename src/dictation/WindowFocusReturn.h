#pragma once

#include "platform/Clock.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>

namespace vantrel {

// Giving the keyboard back to one window before a paste. The window manager handles activation
// requests on its own time, and may refuse one: a paste sent before the window is active lands
// wherever the keyboard happens to be. So the request is made, repeated now and then, and the
// answer is what the desktop then reports as the active window.
class WindowFocusReturn {
public:
    static constexpr platform::Duration kLimit{1.0};
    static constexpr platform::Duration kPollInterval{0.02};
    static constexpr platform::Duration kRepeatInterval{0.25};

    // Calls `done` on the main queue (never inside the call): true once `window` is the active
    // window, false when it no longer exists or was not active within the limit.
    static void returnKeyboardTo(std::shared_ptr<platform::Workspace> workspace, platform::WindowId window,
                                 std::function<void(bool)> done);
};

}  // namespace vantrel
