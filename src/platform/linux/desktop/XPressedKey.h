#pragma once

#include "platform/HotKeys.h"
#include "platform/linux/desktop/XModifiers.h"

#include <X11/Xlib.h>

#include <functional>

namespace vantrel::platform::desktop {

// A window's key event (its X key code and state) read as X11HotKeys' grabs read keys: the stored
// key found by the keysym the grab would ask the keymap for (`keyCodeOf`), and the modifiers by the
// state bits a grab is made with. A state bit no shortcut can be grabbed with (AltGr's Mod5) is
// named: a press with it held never reaches a shortcut's grab.
PressedKey readXPressedKey(unsigned int keyCode, unsigned int state, const XModifiers& modifiers,
                           const std::function<KeyCode(KeySym)>& keyCodeOf);

}  // namespace vantrel::platform::desktop
