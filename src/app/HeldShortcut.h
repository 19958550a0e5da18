#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// A shortcut Vantrel registered that never reaches it, and what keeps it.
struct HeldShortcut {
    enum class Holder {
        desktop,       // the desktop or another program grabbed the combination first
        layoutSwitch,  // the keyboard's layout switch takes its modifiers (Alt+Shift...)
    };
    std::string shortcut;  // as stored ("option+shift+space")
    Holder holder = Holder::desktop;
    // For the layout switch: the ModifierFlag values whose chord switches the layout.
    std::uint64_t layoutSwitchModifiers = 0;

    friend bool operator==(const HeldShortcut&, const HeldShortcut&) = default;
};

}  // namespace vantrel
