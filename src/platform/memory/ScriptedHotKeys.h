#pragma once

#include "platform/DispatchQueue.h"
#include "platform/HotKeys.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel::platform::memory {

// Global shortcuts driven by the test: press()/release() deliver the events on the main queue to
// the active registration of that combination, the way a real keyboard would. A keymap puts each
// stored key on a key of the keyboard (`stored code + 8` unless set otherwise); a registration
// holds the key its combination's key is on when it is taken, and pressKey() presses a key by
// that place, as a user's finger does.
class ScriptedHotKeys final : public HotKeys, public std::enable_shared_from_this<ScriptedHotKeys> {
public:
    explicit ScriptedHotKeys(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    HotKeyRegistrationRef registerHotKey(KeyCombination combination, bool active) override;
    std::uint64_t layoutSwitchModifiers(KeyCombination combination) const override;
    void setKeyboardChangedHandler(std::function<void()> handler) override;
    std::optional<PressedKey> readPressedKey(std::uint32_t nativeKeyCode, std::uint32_t nativeState) const override;
    // How window key events read, as a keyboard layout would make them; none reads nothing.
    using PressedKeyReader =
        std::function<std::optional<PressedKey>(std::uint32_t nativeKeyCode, std::uint32_t nativeState)>;
    void setPressedKeyReader(PressedKeyReader reader);

    // A held key gives one down however long it is held, and one up.
    void press(KeyCombination combination);
    void release(KeyCombination combination);

    // A key pressed by its place on the keyboard, with the modifiers held; released by its place.
    void pressKey(std::uint32_t place, std::uint64_t modifiers);
    void releaseKey(std::uint32_t place);
    // Puts a stored key on another place of the keyboard, or on none, without telling anyone: a
    // mapping the facility has not heard of yet.
    void setKeyPlace(std::uint16_t keyCode, std::optional<std::uint32_t> place);
    // A new keymap as the desktop announces it: each active registration moves to where its key
    // now is (or waits, when it is on no key), then the keyboard-changed handler hears of it on
    // the main queue.
    void announceKeymap();

    // Another program holds the combination: activating it fails until released.
    void holdElsewhere(KeyCombination combination, bool held);
    // A new keyboard mapping whose layout switch takes every combination holding all of
    // `modifiers` (zero: none), told on the main queue as the desktop's would be.
    void setLayoutSwitch(std::uint64_t modifiers);
    // Combinations currently taken by this process.
    std::vector<KeyCombination> activeCombinations() const;
    std::size_t registrationCount() const;
    // registerHotKey() calls so far, taken or refused.
    int registrationAttempts() const;

    // Internal: used by the registrations. The place taken; nothing when refused.
    std::optional<std::uint32_t> take(KeyCombination combination);
    void give(KeyCombination combination);
    void forget(const void* registration);

private:
    class Registration;
    std::shared_ptr<Registration> activeFor(KeyCombination combination) const;
    std::optional<std::uint32_t> placeOf(std::uint16_t keyCode) const;
    void deliver(const std::shared_ptr<Registration>& registration, bool down);
    std::vector<std::weak_ptr<Registration>> snapshot() const;

    std::shared_ptr<MainQueue> mainQueue_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Registration>> registrations_;
    std::vector<KeyCombination> heldElsewhere_;
    std::uint64_t layoutSwitch_ = 0;
    std::function<void()> keyboardChanged_;
    PressedKeyReader pressedKeyReader_;
    std::vector<KeyCombination> down_;
    std::map<std::uint16_t, std::optional<std::uint32_t>> places_;
    // Keys pressed by place, with the registration that took each press.
    std::vector<std::pair<std::uint32_t, std::weak_ptr<Registration>>> keysDown_;
    int attempts_ = 0;
};

}  // namespace vantrel::platform::memory
