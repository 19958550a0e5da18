#pragma once

#include "platform/KeyEvents.h"

#include <functional>
#include <mutex>
#include <vector>

namespace vantrel::platform::memory {

// Records the keystrokes instead of sending them. The test sets which modifiers the user holds
// and may script what the focused application does with each keystroke (onPost).
class RecordingKeyEvents final : public KeyEvents {
public:
    struct Posted {
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        std::uint64_t heldWhenPosted;
        friend bool operator==(const Posted&, const Posted&) = default;
    };

    bool postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) override {
        std::function<void(const Posted&)> hook;
        Posted p{};
        {
            std::lock_guard lock(mutex_);
            if (failPosts_) return false;
            p = Posted{keyCode, modifiers, held_};
            posted_.push_back(p);
            hook = onPost_;
        }
        if (hook) hook(p);
        return true;
    }
    std::uint64_t heldModifiers() override {
        std::lock_guard lock(mutex_);
        return held_;
    }
    bool anyKeyDown() override {
        std::lock_guard lock(mutex_);
        return held_ != 0 || otherKeyDown_;
    }
    // A key that is no modifier (a shortcut's own key) is down.
    void setOtherKeyDown(bool down) {
        std::lock_guard lock(mutex_);
        otherKeyDown_ = down;
    }

    void setHeldModifiers(std::uint64_t flags) {
        std::lock_guard lock(mutex_);
        held_ = flags;
    }
    void setFailPosts(bool fail) {
        std::lock_guard lock(mutex_);
        failPosts_ = fail;
    }
    void setOnPost(std::function<void(const Posted&)> hook) {
        std::lock_guard lock(mutex_);
        onPost_ = std::move(hook);
    }
    std::vector<Posted> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t held_ = 0;
    bool otherKeyDown_ = false;
    bool failPosts_ = false;
    std::vector<Posted> posted_;
    std::function<void(const Posted&)> onPost_;
};

}  // namespace vantrel::platform::memory
