#include "platform/linux/desktop/XTestKeyEvents.h"

#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace vantrel::platform::desktop {

std::shared_ptr<XTestKeyEvents> XTestKeyEvents::create() {
    Display* display = XErrorTrap::open();
    if (!display) return nullptr;
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::shared_ptr<XTestKeyEvents>(new XTestKeyEvents(display));
}

XTestKeyEvents::~XTestKeyEvents() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (giver_.joinable()) giver_.join();
    {
        std::lock_guard lock(mutex_);
        giveBack(true);
    }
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

// The group a key is read in when `group` is active: a key with fewer groups brings it into its
// own range as the keymap says (most wrap around). -1 for a key that types nothing.
int effectiveGroup(XkbDescPtr xkb, KeyCode code, int group) {
    const int groups = XkbKeyNumGroups(xkb, code);
    if (groups == 0) return -1;
    if (group < groups) return group;
    const unsigned char info = XkbKeyGroupInfo(xkb, code);
    switch (XkbOutOfRangeGroupAction(info)) {
        case XkbRedirectIntoRange: {
            const int target = XkbOutOfRangeGroupNumber(info);
            return target < groups ? target : 0;
        }
        case XkbClampIntoRange: return groups - 1;
        default: return group % groups;
    }
}

// Whether the key still types `sym` without Shift: a keymap loaded since (setxkbmap) may have
// taken a key bound for a chord back.
bool typesSymbol(XkbDescPtr xkb, KeyCode code, KeySym sym) {
    return xkb && XkbKeyNumGroups(xkb, code) > 0 && XkbKeySymEntry(xkb, code, 0, 0) == sym;
}

}  // namespace

KeyCode XTestKeyEvents::keyFor(KeySym sym) {
    XkbStateRec state{};
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb || XkbGetState(display_, XkbUseCoreKbd, &state) != Success) {
        if (xkb) XkbFreeKeyboard(xkb, 0, True);
        return XKeysymToKeycode(display_, sym);  // a server without XKB: the core map is all there is
    }
    // What the application reads is the key's symbol in the group active now, at its first level
    // (no Shift). A key carrying the letter only in another group types another letter there.
    KeyCode found = 0;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; ++code) {
        const int group = effectiveGroup(xkb, static_cast<KeyCode>(code), state.group);
        if (group >= 0 && XkbKeySymEntry(xkb, code, 0, group) == sym) found = static_cast<KeyCode>(code);
    }
    // A key bound earlier is found like any other while it still carries the letter (it has one
    // group, read in every group): its hold starts anew. One a keymap loaded since took over is
    // that keymap's.
    for (auto& borrowed : borrowed_)
        if (borrowed.code == found) borrowed.until = std::chrono::steady_clock::now() + kBorrowedKeyHold;
    std::erase_if(borrowed_, [&](const Borrowed& borrowed) { return !typesSymbol(xkb, borrowed.code, borrowed.sym); });
    XkbFreeKeyboard(xkb, 0, True);
    return found ? found : borrowKeyFor(sym);
}

KeyCode XTestKeyEvents::borrowKeyFor(KeySym sym) {
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return 0;
    // A key that types nothing in any group, from the top: the highest codes are the ones no
    // keyboard has.
    KeyCode spare = 0;
    for (int code = xkb->max_key_code; code >= xkb->min_key_code && !spare; --code)
        if (XkbKeyNumGroups(xkb, code) == 0) spare = static_cast<KeyCode>(code);
    XkbFreeKeyboard(xkb, 0, True);
    if (!spare) return 0;
    // The symbols asked for are the unshifted ones (v, c, Insert): Shift on the key types the
    // capital, as on any letter key.
    KeySym lower = sym, upper = sym;
    XConvertCase(sym, &lower, &upper);
    KeySym symbols[] = {sym, upper};
    XErrorTrap::begin(display_);
    XChangeKeyboardMapping(display_, spare, 2, symbols, 1);
    if (XErrorTrap::end(display_) != Success) return 0;
    borrowed_.push_back({spare, sym, std::chrono::steady_clock::now() + kBorrowedKeyHold});
    giveBackLater();
    return spare;
}

void XTestKeyEvents::giveBackLater() {
    if (giver_.joinable()) return wake_.notify_all();
    giver_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (borrowed_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto next = borrowed_.front().until;
            for (const auto& borrowed : borrowed_) next = std::min(next, borrowed.until);
            wake_.wait_until(lock, next);
            giveBack(false);
        }
    });
}

void XTestKeyEvents::giveBack(bool all) {
    const auto now = std::chrono::steady_clock::now();
    const auto due = [&](const Borrowed& borrowed) { return all || borrowed.until <= now; };
    if (std::none_of(borrowed_.begin(), borrowed_.end(), due)) return;
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeySymsMask, XkbUseCoreKbd);
    XErrorTrap::begin(display_);
    for (const auto& borrowed : borrowed_) {
        // A keymap loaded since (setxkbmap) owns the key now: it is left as that keymap made it.
        if (!due(borrowed) || !typesSymbol(xkb, borrowed.code, borrowed.sym)) continue;
        KeySym nothing = NoSymbol;
        XChangeKeyboardMapping(display_, borrowed.code, 1, &nothing, 1);
    }
    XErrorTrap::end(display_);
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    std::erase_if(borrowed_, due);
}

bool XTestKeyEvents::postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) {
    std::lock_guard lock(mutex_);
    const KeySym sym = StoredKeyCodeKeysyms::keysymForKeyCode(keyCode);
    const KeyCode key = sym == NoSymbol ? 0 : keyFor(sym);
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

    if (tally_) tally_->ownKeyComing(key, UserInputTally::Clock::now());
    XErrorTrap::begin(display_);
    bool sent = true;
    for (KeyCode code : released) sent &= XTestFakeKeyEvent(display_, code, False, CurrentTime) != 0;
    for (KeyCode code : held) sent &= XTestFakeKeyEvent(display_, code, True, CurrentTime) != 0;
    sent &= XTestFakeKeyEvent(display_, key, True, CurrentTime) != 0;
    sent &= XTestFakeKeyEvent(display_, key, False, CurrentTime) != 0;
    for (auto it = held.rbegin(); it != held.rend(); ++it) sent &= XTestFakeKeyEvent(display_, *it, False, CurrentTime) != 0;
    return XErrorTrap::end(display_) == Success && sent;
}

void XTestKeyEvents::reportSentKeysTo(std::shared_ptr<UserInputTally> tally) {
    std::lock_guard lock(mutex_);
    tally_ = std::move(tally);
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
