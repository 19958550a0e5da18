#pragma once

#include "platform/DispatchQueue.h"
#include "platform/HotKeys.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel::platform::memory {

// Global shortcuts driven by the test: press()/release() deliver the events on the main queue to
// the active registration of that combination, the way a real keyboard would.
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

    // Internal: used by the registrations.
    bool take(KeyCombination combination);
    void give(KeyCombination combination);
    void forget(const void* registration);

private:
    class Registration;
    std::shared_ptr<Registration> activeFor(KeyCombination combination) const;
    std::vector<std::weak_ptr<Registration>> snapshot() const;

    std::shared_ptr<MainQueue> mainQueue_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Registration>> registrations_;
    std::vector<KeyCombination> heldElsewhere_;
    std::uint64_t layoutSwitch_ = 0;
    std::function<void()> keyboardChanged_;
    PressedKeyReader pressedKeyReader_;
    std::vector<KeyCombination> down_;
    int attempts_ = 0;
};

}  // namespace vantrel::platform::memory
