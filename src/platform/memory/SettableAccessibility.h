#pragma once

#include "platform/Accessibility.h"

#include <mutex>

namespace vantrel::platform::memory {

class SettableAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() override {
        std::lock_guard lock(mutex_);
        return trusted_;
    }
    std::optional<FocusedElement> focusedElement() override {
        std::lock_guard lock(mutex_);
        if (!trusted_) return std::nullopt;
        return focused_;
    }
    bool openTrustSettings() override {
        std::lock_guard lock(mutex_);
        ++settingsOpened_;
        return true;
    }

    void setTrusted(bool trusted) {
        std::lock_guard lock(mutex_);
        trusted_ = trusted;
    }
    void setFocused(std::optional<FocusedElement> element) {
        std::lock_guard lock(mutex_);
        focused_ = std::move(element);
    }
    int settingsOpened() const {
        std::lock_guard lock(mutex_);
        return settingsOpened_;
    }

private:
    mutable std::mutex mutex_;
    bool trusted_ = true;
    std::optional<FocusedElement> focused_;
    int settingsOpened_ = 0;
};

}  // namespace vantrel::platform::memory
