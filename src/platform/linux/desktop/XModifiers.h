#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <string>

namespace vantrel::platform::desktop {

// Where the keyboard's modifier keys sit among X's eight modifier bits (Alt is usually Mod1 and
// Super Mod4, but the keymap decides), and which held keys count as modifiers.
struct XModifiers {
    unsigned int alt = 0;
    unsigned int super = 0;
    unsigned int numLock = 0;
    unsigned int scrollLock = 0;
    // The modifier bits each key code is bound to (the modifier map), whatever the key does now.
    std::array<unsigned char, 256> keyModifiers{};
    // The first key's keysym bound to each modifier bit (index 0 is Shift, 7 is Mod5), NoSymbol
    // for a bit no key sets.
    std::array<KeySym, 8> bitKeysyms{};

    static XModifiers read(Display* display);
    // The X state bits of a set of ModifierFlag values ("option" is Alt, "command" Super).
    unsigned int maskFor(std::uint64_t flags) const;
    // The ModifierFlag values of X state bits; bits no flag names are left out.
    std::uint64_t flagsFor(unsigned int mask) const;
    // The modifiers of the keys a keymap from XQueryKeymap shows held down.
    unsigned int heldBy(const char (&keys)[32]) const;
    // How the keyboard names the modifier of one state bit ("AltGr" for Mod5 under most layouts).
    std::string nameOf(unsigned int bit) const;
    // The state bits that never change what a shortcut means (Caps Lock, Num Lock, Scroll Lock).
    unsigned int lockMask() const { return LockMask | numLock | scrollLock; }
};

}  // namespace vantrel::platform::desktop
