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

}  // namespace vantrel::platform::desktop
