#pragma once

#include "platform/HotKeys.h"

#include <cstdint>

namespace vantrel::platform {

// Synthetic keystrokes sent to whatever application has the keyboard focus. Keys use the virtual
// key codes and ModifierFlag values of HotKeys.h. For synthetic chords "command" stands for the
// platform's shortcut modifier (Control on X11: Command-V becomes Ctrl+V).
class KeyEvents {
public:
    virtual ~KeyEvents() = default;
    // Presses and releases the key with the modifiers held around it; the application sees exactly
    // that chord, since modifier keys the user still holds are let go first. False when the events
    // could not be posted.
    virtual bool postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) = 0;
    // The modifier keys the user is physically holding now (ModifierFlag values; locks such as
    // Caps Lock and Num Lock are not held keys).
    virtual std::uint64_t heldModifiers() = 0;
    // Whether any key at all is down now. While a global shortcut's own key is down the desktop
    // gives every key to the shortcut's owner, so a chord sent then never reaches the application.
    virtual bool anyKeyDown() { return heldModifiers() != 0; }
};

// Virtual key codes of the chords Vantrel posts.
namespace VirtualKey {
inline constexpr std::uint16_t c = 8;
inline constexpr std::uint16_t v = 9;
inline constexpr std::uint16_t backspace = 51;
inline constexpr std::uint16_t insert = 114;  // the Mac "help" key's place
}  // namespace VirtualKey

}  // namespace vantrel::platform
