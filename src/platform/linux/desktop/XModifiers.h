#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace vantrel::platform::desktop {

// Where the keyboard's modifier keys sit among X's eight modifier bits (Alt is usually Mod1 and
// Super Mod4, but the keymap decides), and which held keys count as modifiers.
struct XModifiers {
    unsigned int alt = 0;
    unsigned int super = 0;
    unsigned int numLock = 0;
    unsigned int scrollLock = 0;

    static XModifiers read(Display* display);
    // The X state bits of a set of ModifierFlag values ("option" is Alt, "command" Super).
    unsigned int maskFor(std::uint64_t flags) const;
    // The state bits that never change what a shortcut means (Caps Lock, Num Lock, Scroll Lock).
    unsigned int lockMask() const { return LockMask | numLock | scrollLock; }
};

}  // namespace vantrel::platform::desktop
