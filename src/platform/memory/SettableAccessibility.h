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
    FocusQuery queryFocusedElement(int processId) override {
        std::lock_guard lock(mutex_);
        askedProcess_ = processId;
        if (status_ != FocusQuery::Status::answered) return {status_, std::nullopt};
        if (!trusted_) return {};
        return {FocusQuery::Status::answered, focused_};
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
    // The next questions go unanswered in this way (answered: back to the settable element).
    void setStatus(FocusQuery::Status status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    int askedProcess() const {
        std::lock_guard lock(mutex_);
        return askedProcess_;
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
    FocusQuery::Status status_ = FocusQuery::Status::answered;
    int askedProcess_ = -1;
};

}  // namespace vantrel::platform::memory
