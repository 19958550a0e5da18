/*
 * Splits a key event's state, once the locks are removed, into bits that ModifierFlag values can
 * express and bits they cannot, and looks the key itself up separately.
 */
#include "platform/linux/desktop/XPressedKey.h"

#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"

namespace vantrel::platform::desktop {

PressedKey readXPressedKey(unsigned int keyCode, unsigned int state, const XModifiers& modifiers,
                           const std::function<KeyCode(KeySym)>& keyCodeOf) {
    PressedKey pressed;
    // The size check comes first because keyCode is wider than the table's 256 entries.
    pressed.modifierKey = keyCode < modifiers.keyModifiers.size() && modifiers.keyModifiers[keyCode] != 0;
    // The grab matches these bits exactly; the lock keys and the XKB group (bits 13-14) never count.
    constexpr unsigned int chordBits = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned int held = state & chordBits & ~modifiers.lockMask();
    pressed.modifiers = modifiers.flagsFor(held);
    const unsigned int outside = held & ~modifiers.maskFor(ModifierFlag::all);
    // Only the lowest such bit is named: Mod3 and Mod5 together (0xA0) leave 0x20, Mod3.
    if (outside) pressed.otherModifier = modifiers.nameOf(outside & (~outside + 1));
    pressed.keyCode = StoredKeyCodeKeysyms::keyCodeGrabbedAt(keyCode, keyCodeOf);
    return pressed;
}

}  // namespace vantrel::platform::desktop
