#include "platform/linux/desktop/XModifiers.h"

#include "platform/HotKeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace vantrel::platform::desktop {

XModifiers XModifiers::read(Display* display) {
    XModifiers m;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return m;
    for (int index = ShiftMapIndex; index <= Mod5MapIndex; ++index) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[index * map->max_keypermod + k];
            if (!code) continue;
            m.keyModifiers[code] |= static_cast<unsigned char>(1u << index);
            if (index < Mod1MapIndex) continue;
            const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            const unsigned int bit = 1u << index;
            if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                m.alt = m.alt ? m.alt : bit;
            else if (sym == XK_Super_L || sym == XK_Super_R || sym == XK_Hyper_L || sym == XK_Hyper_R)
                m.super = m.super ? m.super : bit;
            else if (sym == XK_Num_Lock)
                m.numLock = bit;
            else if (sym == XK_Scroll_Lock)
                m.scrollLock = bit;
        }
    }
    XFreeModifiermap(map);
    if (!m.alt) m.alt = Mod1Mask;
    if (!m.super) m.super = Mod4Mask;
    return m;
}

unsigned int XModifiers::maskFor(std::uint64_t flags) const {
    unsigned int mask = 0;
    if (flags & ModifierFlag::shift) mask |= ShiftMask;
    if (flags & ModifierFlag::control) mask |= ControlMask;
    if (flags & ModifierFlag::option) mask |= alt;
    if (flags & ModifierFlag::command) mask |= super;
    return mask;
}

std::uint64_t XModifiers::flagsFor(unsigned int mask) const {
    std::uint64_t flags = 0;
    if (mask & ShiftMask) flags |= ModifierFlag::shift;
    if (mask & ControlMask) flags |= ModifierFlag::control;
    if (mask & alt) flags |= ModifierFlag::option;
    if (mask & super) flags |= ModifierFlag::command;
    return flags;
}

unsigned int XModifiers::heldBy(const char (&keys)[32]) const {
    unsigned int held = 0;
    for (std::size_t code = 0; code < keyModifiers.size(); ++code)
        if (keys[code / 8] & (1 << (code % 8))) held |= keyModifiers[code];
    return held;
}

}  // namespace vantrel::platform::desktop
