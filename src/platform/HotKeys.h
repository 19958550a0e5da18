#pragma once

#include <cstdint>
#include <functional>
#include <memory>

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

// One registered global shortcut. Handlers run on the main queue; a held key gives one key-down
// and one key-up, however long it is held. Destroying the handle unregisters the shortcut.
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
    // Called on the main queue when a new keyboard mapping changed what the layout switch takes
    // (another layout or switch was set); registrations it now takes were made inactive first.
    virtual void setKeyboardChangedHandler(std::function<void()> handler) = 0;
};

}  // namespace vantrel::platform
