/*
 * Works out which modifier chords would change the keyboard group instead of arriving intact.
 * read() reduces the XKB keymap to the modifier keys, with the level each modifier state reaches
 * and whether the action there changes the group. taking() replays a chord against that copy, so
 * it needs no display, and takenChords() asks it about each possible chord.
 */
#include "platform/linux/desktop/XkbLayoutSwitch.h"

#include <X11/XKBlib.h>

namespace vantrel::platform::desktop {
namespace {

// The modifiers a chord may hold; Lock (Caps Lock) never makes or breaks a shortcut.
constexpr unsigned int kChordModifiers = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

bool changesGroup(const XkbAction* action) {
    return action &&
           (action->type == XkbSA_SetGroup || action->type == XkbSA_LatchGroup || action->type == XkbSA_LockGroup);
}

}  // namespace

XkbLayoutSwitch XkbLayoutSwitch::read(Display* display) {
    XkbDescPtr xkb =
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (!xkb) return {};
    std::vector<ModifierKey> keys;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        // A key bound to Lock alone ends up with zero here and is left out.
        const unsigned int own = xkb->map->modmap ? xkb->map->modmap[code] & kChordModifiers : 0;
        if (!own) continue;
        ModifierKey key{own, {}};
        for (int g = 0; g < XkbKeyNumGroups(xkb, code); ++g) {
            const XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, g);
            ModifierKey::Group group{type->mods.mask, {}, changesGroup(XkbKeyActionEntry(xkb, code, 0, g))};
            for (int e = 0; e < type->map_count; ++e) {
                const XkbKTMapEntryRec& entry = type->map[e];
                // An entry is inactive when its virtual modifiers are bound to no real one; its
                // mask could then match a state that the server ignores.
                if (entry.active)
                    group.entries.push_back(
                        {entry.mods.mask, changesGroup(XkbKeyActionEntry(xkb, code, entry.level, g))});
            }
            key.groups.push_back(std::move(group));
        }
        keys.push_back(std::move(key));
    }
    XkbFreeKeyboard(xkb, 0, True);
    return XkbLayoutSwitch(std::move(keys));
}

unsigned int XkbLayoutSwitch::taking(unsigned int mask) const {
    mask &= kChordModifiers;
    for (const ModifierKey& key : keys_) {
        if ((key.modifiers & mask) != key.modifiers) continue;  // not a key of this chord
        // Pressed last, the key finds the chord's other modifiers held.
        const unsigned int held = mask & ~key.modifiers;
        // One switching group is enough, whichever group is active now. For Alt+Shift (0x09) and a
        // Shift key, held is 0x08; an entry for 0x08 that switches gives 0x01 | 0x08 = 0x09. With
        // Control added (0x0d) and a typeMask of 0x09, Control is masked out and the result is
        // still 0x09.
        for (const auto& group : key.groups) {
            bool switches = group.baseSwitchesLayout;
            unsigned int reach = 0;
            for (const auto& entry : group.entries) {
                if ((held & group.typeMask) != entry.modifiers) continue;
                switches = entry.switchesLayout;
                reach = entry.modifiers;
                break;
            }
            if (switches) return key.modifiers | reach;
        }
    }
    return 0;
}

std::vector<unsigned int> XkbLayoutSwitch::takenChords() const {
    std::vector<unsigned int> chords;
    // Masks containing Lock (0x02) are skipped. The ascending order makes the lists of two keymaps
    // directly comparable.
    for (unsigned int mask = 1; mask <= 0xff; ++mask)
        if ((mask & kChordModifiers) == mask && taking(mask)) chords.push_back(mask);
    return chords;
}

}  // namespace vantrel::platform::desktop
