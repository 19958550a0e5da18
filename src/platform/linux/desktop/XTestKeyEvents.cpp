#include "platform/linux/desktop/XTestKeyEvents.h"

#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace vantrel::platform::desktop {

std::shared_ptr<XTestKeyEvents> XTestKeyEvents::create() {
    XErrorTrap::install();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::shared_ptr<XTestKeyEvents>(new XTestKeyEvents(display));
}

XTestKeyEvents::~XTestKeyEvents() {
    XErrorTrap::forget(display_);
    XCloseDisplay(display_);
}

namespace {

bool isModifierKeysym(KeySym sym) {
    switch (sym) {
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Hyper_L:
        case XK_Hyper_R:
        case XK_ISO_Level3_Shift:
        case XK_Mode_switch: return true;
        default: return false;  // locks (Caps Lock, Num Lock) are not held keys
    }
}

// The modifier keys down now, by key code.
std::vector<KeyCode> modifierKeysDown(Display* display) {
    std::vector<KeyCode> down;
    char keys[32];
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return down;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        if (!code || !(keys[code / 8] & (1 << (code % 8)))) continue;
        if (isModifierKeysym(XkbKeycodeToKeysym(display, code, 0, 0)) &&
            std::find(down.begin(), down.end(), code) == down.end())
            down.push_back(code);
    }
    XFreeModifiermap(map);
    return down;
}

}  // namespace

bool XTestKeyEvents::postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) {
    std::lock_guard lock(mutex_);
    const KeySym sym = StoredKeyCodeKeysyms::keysymForKeyCode(keyCode);
    const KeyCode key = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (!key) return false;
    std::vector<KeyCode> held;
    auto add = [&](KeySym modifier) {
        const KeyCode code = XKeysymToKeycode(display_, modifier);
        if (code && std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
    };
    if (modifiers & (ModifierFlag::command | ModifierFlag::control)) add(XK_Control_L);
    if (modifiers & ModifierFlag::option) add(XK_Alt_L);
    if (modifiers & ModifierFlag::shift) add(XK_Shift_L);
    // Modifiers the user still holds (those of the shortcut that started this, say) would join the
    // chord: Ctrl+C with Alt and Shift down reaches the application as Ctrl+Alt+Shift+C, which
    // copies nothing. They are let go before the chord and not pressed again: one pressed again
    // here that the user let go meanwhile would stay down for the whole desktop, while one left up
    // costs at most a modifier the user presses anew.
    std::vector<KeyCode> released;
    for (KeyCode code : modifierKeysDown(display_))
        if (std::find(held.begin(), held.end(), code) == held.end()) released.push_back(code);

    XErrorTrap::begin(display_);
    bool sent = true;
    for (KeyCode code : released) sent &= XTestFakeKeyEvent(display_, code, False, CurrentTime) != 0;
    for (KeyCode code : held) sent &= XTestFakeKeyEvent(display_, code, True, CurrentTime) != 0;
    sent &= XTestFakeKeyEvent(display_, key, True, CurrentTime) != 0;
    sent &= XTestFakeKeyEvent(display_, key, False, CurrentTime) != 0;
    for (auto it = held.rbegin(); it != held.rend(); ++it) sent &= XTestFakeKeyEvent(display_, *it, False, CurrentTime) != 0;
    return XErrorTrap::end(display_) == Success && sent;
}

bool XTestKeyEvents::anyKeyDown() {
    std::lock_guard lock(mutex_);
    char keys[32];
    XQueryKeymap(display_, keys);
    for (char k : keys)
        if (k) return true;
    return false;
}

std::uint64_t XTestKeyEvents::heldModifiers() {
    std::lock_guard lock(mutex_);
    char keys[32];
    XQueryKeymap(display_, keys);
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return 0;
    std::uint64_t flags = 0;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        if (!code || !(keys[code / 8] & (1 << (code % 8)))) continue;
        switch (XkbKeycodeToKeysym(display_, code, 0, 0)) {
            case XK_Shift_L: case XK_Shift_R: flags |= ModifierFlag::shift; break;
            case XK_Control_L: case XK_Control_R: flags |= ModifierFlag::control; break;
            case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
            case XK_ISO_Level3_Shift: case XK_Mode_switch: flags |= ModifierFlag::option; break;
            case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: flags |= ModifierFlag::command; break;
            default: break;  // locks (Caps Lock, Num Lock) are not held keys
        }
    }
    XFreeModifiermap(map);
    return flags;
}

}  // namespace vantrel::platform::desktop
