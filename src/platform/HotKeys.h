#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel::platform {

// Modifier flags as the shortcut strings name them (the values of the AppKit event modifier flags,
// so stored shortcuts mean the same on every platform). On X11 "option" is Alt and "command" is
// Super.
namespace ModifierFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t all = shift | control | option | command;
}  // namespace ModifierFlag

// A key by its virtual key code (the ANSI layout positions of the Mac keyboard, the codes the
// shortcut table stores) and a set of ModifierFlag values.
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// A key pressed in one of Vantrel's windows, read the way a grab of a shortcut reads keys: on the
// keyboard layout in use, so the shortcut recorded from it is the one its key then triggers.
struct PressedKey {
    // The virtual key code whose grab this key triggers; nothing when no stored key is this key.
    std::optional<std::uint16_t> keyCode;
    std::uint64_t modifiers = 0;  // the ModifierFlag values held
    // A modifier held that no shortcut can hold (AltGr), as the keyboard names it; empty for none.
    std::string otherModifier;
    // The key is itself a modifier key (Ctrl, AltGr, Caps Lock): the combination is still being made.
    bool modifierKey = false;
};

// One registered global shortcut. Handlers run on the main queue; a held key gives one key-down
// and one key-up, however long it is held. Destroying the handle unregisters the shortcut.
// The combination is held by its key, not by a place on the keyboard: a new keyboard mapping moves
// an active registration to wherever that key now is.
class HotKeyRegistration {
public:
    virtual ~HotKeyRegistration() = default;
    virtual KeyCombination combination() const = 0;
    virtual void setKeyDownHandler(std::function<void()> handler) = 0;
    virtual void setKeyUpHandler(std::function<void()> handler) = 0;
    // Takes or gives back the combination system-wide. Activating answers false when the system
    // refused it (another program holds the combination); the handle then stays inactive.
    virtual bool setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // False while an active registration's key is on no key of the keyboard mapping in use: it
    // stays active and answers again once a mapping brings the key back.
    virtual bool keyOnKeyboard() const { return true; }
};
using HotKeyRegistrationRef = std::shared_ptr<HotKeyRegistration>;

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Never null. With `active` the combination is taken at once; check isActive() for refusal.
    virtual HotKeyRegistrationRef registerHotKey(KeyCombination combination, bool active) = 0;
    // The ModifierFlag values of `combination` that switch the keyboard layout when pressed
    // together (Alt and Shift where the layout toggles on Alt+Shift): the switch takes the chord,
    // so it never arrives as pressed and activating it is refused. Zero when the switch leaves it.
    virtual std::uint64_t layoutSwitchModifiers(KeyCombination combination) const = 0;
    // Called on the main queue when a new keyboard mapping changed what the layout switch takes or
    // where a registration's key lies (another layout or switch was set). Registrations the switch
    // now takes, or whose key's new place another program holds, were made inactive first.
    virtual void setKeyboardChangedHandler(std::function<void()> handler) = 0;
    // A key event of one of Vantrel's windows, by the window system's own key code and modifier
    // state, read as this facility's grabs read keys. Nothing where those codes mean nothing to it.
    virtual std::optional<PressedKey> readPressedKey(std::uint32_t nativeKeyCode, std::uint32_t nativeState) const {
        (void)nativeKeyCode;
        (void)nativeState;
        return std::nullopt;
    }
};

}  // namespace vantrel::platform
