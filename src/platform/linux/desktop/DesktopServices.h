#pragma once

#include "platform/DispatchQueue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::platform::desktop {

// Fills the desktop slots of the installed service set (hot keys, pasteboard, key events,
// workspace, accessibility) with the X11 implementations. Returns the names of those that could
// not be created (no display, no XTest); their slots stay empty. `reportWarning` hears what a
// service finds wrong once it runs (an accessibility bus that does not answer), from its thread.
std::vector<std::string> installDesktopServices(std::shared_ptr<MainQueue> mainQueue,
                                                std::function<void(const std::string&)> reportWarning = {});

// Told once, on whichever thread noticed first, when a connection of the desktop services to the X
// display breaks (the X server went away: a logout, a crashed session). None of them ends the
// process: from then on they answer nothing, and the application ends when it chooses.
void onDisplayLost(std::function<void()> lost);
// A connection still being opened when the X server goes cannot be given back to its caller:
// Xlib ends the process with exit() once the loss is told. `end` runs there instead, on that
// thread, after `lost`: it ends the process, or returns and the thread waits for the end.
void onDisplayLostWhileOpening(std::function<void()> end);

}  // namespace vantrel::platform::desktop
