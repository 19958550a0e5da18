#pragma once

#include "platform/Workspace.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform::desktop {

// What Vantrel knows of a Linux application, found by the names its windows carry (WM_CLASS
// instance and class, GTK application id, desktop id), all compared without regard to case.
struct KnownApplication {
    std::string_view bundleIdentifier;  // the Mac bundle identifier of the same application
    std::string_view name;
    bool terminal = false;
    bool pastesSelection = false;  // the xterm family: Shift+Insert pastes PRIMARY, Ctrl+V types ^V
};

class LinuxApplicationIds {
public:
    static std::optional<KnownApplication> lookup(std::string_view linuxId);
    // Terminal emulators without a Mac counterpart of their own (they count as Terminal).
    static bool isTerminal(std::string_view linuxId);
    static PasteKeys pasteKeys(const KnownApplication& app);
};

}  // namespace vantrel::platform::desktop
