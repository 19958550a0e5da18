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
        std::optional<std::uint32_t> place;
        if (active) {
            place = owner->take(combination_);
            if (!place) return false;
        } else {
            owner->give(combination_);
        }
        follow(place);
        active_ = active;
        return true;
    }
    bool isActive() const override { return active_; }
    bool keyOnKeyboard() const override {
        std::lock_guard lock(mutex_);
        return !active_ || place_.has_value();
    }
    void follow(std::optional<std::uint32_t> place) {
        std::lock_guard lock(mutex_);
        place_ = place;
    }
    std::optional<std::uint32_t> place() const {
        std::lock_guard lock(mutex_);
        return place_;
    }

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
    std::optional<std::uint32_t> place_;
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

std::optional<std::uint32_t> ScriptedHotKeys::take(KeyCombination combination) {
    if (layoutSwitchModifiers(combination)) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (std::find(heldElsewhere_.begin(), heldElsewhere_.end(), combination) != heldElsewhere_.end())
            return std::nullopt;
    }
    return placeOf(combination.keyCode);
}

std::optional<std::uint32_t> ScriptedHotKeys::placeOf(std::uint16_t keyCode) const {
    std::lock_guard lock(mutex_);
    const auto it = places_.find(keyCode);
    return it == places_.end() ? std::optional<std::uint32_t>(keyCode + 8u) : it->second;
}

void ScriptedHotKeys::setKeyPlace(std::uint16_t keyCode, std::optional<std::uint32_t> place) {
    std::lock_guard lock(mutex_);
    places_[keyCode] = place;
}

void ScriptedHotKeys::announceKeymap() {
    for (const auto& weak : snapshot())
        if (auto r = weak.lock(); r && r->isActive()) r->follow(placeOf(r->combination().keyCode));
    mainQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void()> handler;
        {
            std::lock_guard lock(self->mutex_);
            handler = self->keyboardChanged_;
        }
        if (handler) handler();
    });
}

void ScriptedHotKeys::pressKey(std::uint32_t place, std::uint64_t modifiers) {
    std::shared_ptr<Registration> taking;
    for (const auto& weak : snapshot())
        if (auto r = weak.lock();
            r && r->isActive() && r->place() == place && r->combination().modifiers == modifiers)
            taking = r;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, registration] : keysDown_)
            if (key == place) return;  // auto-repeat
        keysDown_.emplace_back(place, taking);
    }
    if (taking) deliver(taking, true);
}

void ScriptedHotKeys::releaseKey(std::uint32_t place) {
    std::shared_ptr<Registration> taking;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(keysDown_.begin(), keysDown_.end(), [&](const auto& k) { return k.first == place; });
        if (it == keysDown_.end()) return;
        taking = it->second.lock();
        keysDown_.erase(it);
    }
    if (taking && taking->isActive()) deliver(taking, false);
}

void ScriptedHotKeys::deliver(const std::shared_ptr<Registration>& registration, bool down) {
    std::weak_ptr<Registration> weak = registration;
    mainQueue_->async([weak, down] {
        if (auto r = weak.lock())
            if (auto handler = down ? r->downHandler() : r->upHandler()) handler();
    });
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

// A registration whose key is on no key of the keymap takes no press.
std::shared_ptr<ScriptedHotKeys::Registration> ScriptedHotKeys::activeFor(KeyCombination combination) const {
    for (const auto& weak : snapshot())
        if (auto r = weak.lock(); r && r->isActive() && r->combination() == combination && r->place()) return r;
    return nullptr;
}

void ScriptedHotKeys::press(KeyCombination combination) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(down_.begin(), down_.end(), combination) != down_.end()) return;  // auto-repeat
        down_.push_back(combination);
    }
    if (auto registration = activeFor(combination)) deliver(registration, true);
}

void ScriptedHotKeys::release(KeyCombination combination) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(down_.begin(), down_.end(), combination);
        if (it == down_.end()) return;
        down_.erase(it);
    }
    if (auto registration = activeFor(combination)) deliver(registration, false);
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
