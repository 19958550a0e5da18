#include "platform/linux/desktop/XModifiers.h"

#include "platform/HotKeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace vantrel::platform::desktop {

XModifiers XModifiers::read(Display* display) {
    XModifiers m;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return m;
    for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[index * map->max_keypermod + k];
            if (!code) continue;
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

}  // namespace vantrel::platform::desktop
