#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace vantrel::platform::desktop {

// Vantrel names keys by the virtual key codes of the Mac ANSI layout (the codes stored shortcuts
// use); X names them by keysym.
class StoredKeyCodeKeysyms {
public:
    // NoSymbol for a code outside the table.
    static KeySym keysymForKeyCode(std::uint16_t keyCode);
};

}  // namespace vantrel::platform::desktop
