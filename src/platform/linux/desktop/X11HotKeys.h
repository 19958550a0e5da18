#pragma once

#include "platform/DispatchQueue.h"
#include "platform/HotKeys.h"
#include "platform/linux/desktop/UserInputTally.h"

#include <memory>

namespace vantrel::platform::desktop {

// Global shortcuts as passive key grabs on the root window, on a connection of Vantrel's own whose
// thread reads the key events and posts the handlers to the main queue. XKB's detectable
// auto-repeat makes a held key one press and one release; each combination is grabbed with every
// Caps Lock / Num Lock / Scroll Lock state so a lock key does not disable it; a release is matched
// by its key alone, so letting go of the modifier first still ends the press. A press counts only
// when every modifier key held down is in its chord (see handleKeyPress). A grab is made for the
// key code its keysym has on the keymap in use; whenever the mapping changes, the layout switch is
// read again and every grab is moved to where its keysym now is, on the connection's thread.
class X11HotKeys final : public HotKeys {
public:
    // Nothing when the display cannot be opened.
    static std::shared_ptr<X11HotKeys> create(std::shared_ptr<MainQueue> mainQueue);
    ~X11HotKeys() override;

    HotKeyRegistrationRef registerHotKey(KeyCombination combination, bool active) override;
    std::uint64_t layoutSwitchModifiers(KeyCombination combination) const override;
    void setKeyboardChangedHandler(std::function<void()> handler) override;
    // By the keymap and modifier map this facility's grabs are made with (see readXPressedKey).
    std::optional<PressedKey> readPressedKey(std::uint32_t nativeKeyCode, std::uint32_t nativeState) const override;
    // Told of each press a grab takes: a shortcut's key, which the application in front never saw.
    void reportGrabbedPressesTo(std::shared_ptr<UserInputTally> tally);

    struct Core;

private:
    explicit X11HotKeys(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
};

}  // namespace vantrel::platform::desktop
