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
    std::optional<std::string> textBeforeCaret(int processId) override {
        std::lock_guard lock(mutex_);
        askedProcess_ = processId;
        ++caretReads_;
        // A question left unanswered says nothing about the text either.
        if (status_ != FocusQuery::Status::answered || !trusted_) return std::nullopt;
        return beforeCaret_;
    }
    TerminalFocus terminalHasFocus(int /*processId*/) override {
        std::lock_guard lock(mutex_);
        ++terminalQuestions_;
        if (status_ != FocusQuery::Status::answered || !trusted_)
            return {std::nullopt, status_ == FocusQuery::Status::timedOut || status_ == FocusQuery::Status::busy};
        return {terminalFocused_};
    }
    bool openTrustSettings() override {
        std::lock_guard lock(mutex_);
        ++settingsOpened_;
        return true;
    }

    bool hasAccessibilityService() override {
        std::lock_guard lock(mutex_);
        return service_;
    }
    std::optional<bool> assistiveTechnologiesEnabled() override {
        std::lock_guard lock(mutex_);
        return switchOn_;
    }
    bool enableAssistiveTechnologies() override {
        std::lock_guard lock(mutex_);
        if (!switchOn_) return false;  // no switch on this desktop
        switchOn_ = true;
        return true;
    }
    // The desktop's switch (nothing: the desktop has none).
    void setAssistiveTechnologies(std::optional<bool> on) {
        std::lock_guard lock(mutex_);
        switchOn_ = on;
    }

    // Whether the desktop has an accessibility service at all.
    void setAccessibilityService(bool present) {
        std::lock_guard lock(mutex_);
        service_ = present;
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
    // What the focused field holds before its cursor (nothing: the application does not tell).
    void setTextBeforeCaret(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        beforeCaret_ = std::move(text);
    }
    // Whether a terminal beside the window's fields has the focus (nothing: it cannot be told).
    void setTerminalHasFocus(std::optional<bool> focused) {
        std::lock_guard lock(mutex_);
        terminalFocused_ = focused;
    }
    int terminalQuestions() const {
        std::lock_guard lock(mutex_);
        return terminalQuestions_;
    }
    int caretReads() const {
        std::lock_guard lock(mutex_);
        return caretReads_;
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
    std::optional<std::string> beforeCaret_;
    int caretReads_ = 0;
    std::optional<bool> terminalFocused_;
    int terminalQuestions_ = 0;
    std::optional<bool> switchOn_ = true;
    bool service_ = true;
};

}  // namespace vantrel::platform::memory
