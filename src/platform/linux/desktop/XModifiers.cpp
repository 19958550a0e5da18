/*
 * Takes one snapshot of the server's modifier map and answers every later question from it,
 * without asking the server again. read() finds which state bits carry Alt, Super and the lock
 * keys, and the other methods translate masks, flags and held keys through those results. A
 * snapshot taken before a keymap change therefore keeps giving the old answers until read() is
 * called anew.
 */
#include "platform/linux/desktop/XModifiers.h"

#include "platform/HotKeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace vantrel::platform::desktop {

XModifiers XModifiers::read(Display* display) {
    XModifiers m;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return m;
    for (int index = ShiftMapIndex; index <= Mod5MapIndex; ++index) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            // The map is eight rows of max_keypermod codes: with 4 per row, Mod1 (index 3) starts
            // at entry 12. Unused entries are zero.
            const KeyCode code = map->modifiermap[index * map->max_keypermod + k];
            if (!code) continue;
            m.keyModifiers[code] |= static_cast<unsigned char>(1u << index);
            const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            // A key without a symbol leaves the entry open for the next key on the same bit.
            if (m.bitKeysyms[static_cast<std::size_t>(index)] == NoSymbol)
                m.bitKeysyms[static_cast<std::size_t>(index)] = sym;
            // Shift, Lock and Control have fixed masks, so only Mod1 to Mod5 are searched for the
            // roles below.
            if (index < Mod1MapIndex) continue;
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
    // No key claimed the role, so the usual bit stands in.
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

std::string XModifiers::nameOf(unsigned int bit) const {
    // Names as keyboards print them; the level-three key is AltGr whichever way the layout makes it.
    constexpr std::array<std::pair<KeySym, const char*>, 14> kNames{{
        {XK_ISO_Level3_Shift, "AltGr"},
        {XK_Mode_switch, "AltGr"},
        {XK_ISO_Level5_Shift, "Level 5 Shift"},
        {XK_Hyper_L, "Hyper"},
        {XK_Hyper_R, "Hyper"},
        {XK_Meta_L, "Meta"},
        {XK_Meta_R, "Meta"},
        {XK_Super_L, "Super"},
        {XK_Super_R, "Super"},
        {XK_Alt_L, "Alt"},
        {XK_Alt_R, "Alt"},
        {XK_Control_L, "Ctrl"},
        {XK_Shift_L, "Shift"},
        {XK_Num_Lock, "Num Lock"},
    }};
    // The lowest set bit decides; a mask with none of the eight bits gives an empty name.
    unsigned int index = 0;
    while (index < 8 && !(bit & (1u << index))) ++index;
    if (index == 8) return {};
    const KeySym sym = bitKeysyms[index];
    for (const auto& [s, name] : kNames)
        if (s == sym) return name;
    if (sym != NoSymbol)
        if (const char* name = XKeysymToString(sym)) return name;
    // Index 3 is Mod1, so index 7 gives "Mod5".
    return "Mod" + std::to_string(index - 2);
}

unsigned int XModifiers::heldBy(const char (&keys)[32]) const {
    unsigned int held = 0;
    // The keymap holds one bit per key code: code 50 is bit 2 of byte 6.
    for (std::size_t code = 0; code < keyModifiers.size(); ++code)
        if (keys[code / 8] & (1 << (code % 8))) held |= keyModifiers[code];
    return held;
}

}  // namespace vantrel::platform::desktop
