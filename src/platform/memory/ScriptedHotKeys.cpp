#include "platform/memory/ScriptedHotKeys.h"

#include <algorithm>

namespace vantrel::platform::memory {

class ScriptedHotKeys::Registration final : public HotKeyRegistration {
public:
    Registration(std::weak_ptr<ScriptedHotKeys> owner, KeyCombination combination)
        : owner_(std::move(owner)), combination_(combination) {}
    ~Registration() override {
        if (auto owner = owner_.lock()) {
            if (active_) owner->give(combination_);
            owner->forget(this);
        }
    }
    KeyCombination combination() const override { return combination_; }
    void setKeyDownHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        down_ = std::move(handler);
    }
    void setKeyUpHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        up_ = std::move(handler);
    }
    bool setActive(bool active) override {
        auto owner = owner_.lock();
        if (!owner || active == active_) return active == active_;
        if (active) {
            if (!owner->take(combination_)) return false;
        } else {
            owner->give(combination_);
        }
        active_ = active;
        return true;
    }
    bool isActive() const override { return active_; }

    std::function<void()> downHandler() const {
        std::lock_guard lock(mutex_);
        return down_;
    }
    std::function<void()> upHandler() const {
        std::lock_guard lock(mutex_);
        return up_;
    }

private:
    std::weak_ptr<ScriptedHotKeys> owner_;
    KeyCombination combination_;
    bool active_ = false;
    mutable std::mutex mutex_;
    std::function<void()> down_;
    std::function<void()> up_;
};

HotKeyRegistrationRef ScriptedHotKeys::registerHotKey(KeyCombination combination, bool active) {
    auto registration = std::make_shared<Registration>(weak_from_this(), combination);
    {
        std::lock_guard lock(mutex_);
        registrations_.push_back(registration);
        ++attempts_;
    }
    if (active) registration->setActive(true);
    return registration;
}

int ScriptedHotKeys::registrationAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

bool ScriptedHotKeys::take(KeyCombination combination) {
    if (layoutSwitchModifiers(combination)) return false;
    std::lock_guard lock(mutex_);
    return std::find(heldElsewhere_.begin(), heldElsewhere_.end(), combination) == heldElsewhere_.end();
}

std::uint64_t ScriptedHotKeys::layoutSwitchModifiers(KeyCombination combination) const {
    std::lock_guard lock(mutex_);
    return layoutSwitch_ && (combination.modifiers & layoutSwitch_) == layoutSwitch_ ? layoutSwitch_ : 0;
}

void ScriptedHotKeys::setKeyboardChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    keyboardChanged_ = std::move(handler);
}

std::optional<PressedKey> ScriptedHotKeys::readPressedKey(std::uint32_t nativeKeyCode,
                                                          std::uint32_t nativeState) const {
    PressedKeyReader reader;
    {
        std::lock_guard lock(mutex_);
        reader = pressedKeyReader_;
    }
    return reader ? reader(nativeKeyCode, nativeState) : std::nullopt;
}

void ScriptedHotKeys::setPressedKeyReader(PressedKeyReader reader) {
    std::lock_guard lock(mutex_);
    pressedKeyReader_ = std::move(reader);
}

void ScriptedHotKeys::setLayoutSwitch(std::uint64_t modifiers) {
    {
        std::lock_guard lock(mutex_);
        if (layoutSwitch_ == modifiers) return;
        layoutSwitch_ = modifiers;
    }
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& registration : self->snapshot())
            if (auto r = registration.lock(); r && r->isActive() && self->layoutSwitchModifiers(r->combination()))
                r->setActive(false);
        std::function<void()> handler;
        {
            std::lock_guard lock(self->mutex_);
            handler = self->keyboardChanged_;
        }
        if (handler) handler();
    });
}

void ScriptedHotKeys::give(KeyCombination) {}

void ScriptedHotKeys::forget(const void* registration) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const auto& weak) {
        auto r = weak.lock();
        return !r || r.get() == registration;
    });
}

// The registrations are locked outside the mutex: dropping the last reference runs a destructor
// that takes the mutex itself.
std::vector<std::weak_ptr<ScriptedHotKeys::Registration>> ScriptedHotKeys::snapshot() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

std::shared_ptr<ScriptedHotKeys::Registration> ScriptedHotKeys::activeFor(KeyCombination combination) const {
    for (const auto& weak : snapshot())
        if (auto r = weak.lock(); r && r->isActive() && r->combination() == combination) return r;
    return nullptr;
}

void ScriptedHotKeys::press(KeyCombination combination) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(down_.begin(), down_.end(), combination) != down_.end()) return;  // auto-repeat
        down_.push_back(combination);
    }
    auto registration = activeFor(combination);
    if (!registration) return;
    std::weak_ptr<Registration> weak = registration;
    mainQueue_->async([weak] {
        if (auto r = weak.lock())
            if (auto handler = r->downHandler()) handler();
    });
}

void ScriptedHotKeys::release(KeyCombination combination) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(down_.begin(), down_.end(), combination);
        if (it == down_.end()) return;
        down_.erase(it);
    }
    auto registration = activeFor(combination);
    if (!registration) return;
    std::weak_ptr<Registration> weak = registration;
    mainQueue_->async([weak] {
        if (auto r = weak.lock())
            if (auto handler = r->upHandler()) handler();
    });
}

void ScriptedHotKeys::holdElsewhere(KeyCombination combination, bool held) {
    std::lock_guard lock(mutex_);
    std::erase(heldElsewhere_, combination);
    if (held) heldElsewhere_.push_back(combination);
}

std::vector<KeyCombination> ScriptedHotKeys::activeCombinations() const {
    std::vector<KeyCombination> out;
    for (const auto& weak : snapshot())
        if (auto r = weak.lock(); r && r->isActive()) out.push_back(r->combination());
    return out;
}

std::size_t ScriptedHotKeys::registrationCount() const {
    std::size_t n = 0;
    for (const auto& weak : snapshot())
        if (!weak.expired()) ++n;
    return n;
}

}  // namespace vantrel::platform::memory
