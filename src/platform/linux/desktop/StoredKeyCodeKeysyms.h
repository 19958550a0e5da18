#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel::platform::desktop {

// Vantrel names keys by the virtual key codes of the Mac ANSI layout (the codes stored shortcuts
// use); X names them by keysym.
class StoredKeyCodeKeysyms {
public:
    // NoSymbol for a code outside the table.
    static KeySym keysymForKeyCode(std::uint16_t keyCode);
    // The stored key whose grab takes the X key code `xKeyCode`: a grab asks the keymap for the key
    // code of the stored key's keysym (`keyCodeOf`, XKeysymToKeycode on the grab's connection), so
    // on a layout with the digits on the shifted level their key still is the digit. Nothing when
    // no stored key lands there.
    static std::optional<std::uint16_t> keyCodeGrabbedAt(unsigned int xKeyCode,
                                                         const std::function<KeyCode(KeySym)>& keyCodeOf);
};

}  // namespace vantrel::platform::desktop
