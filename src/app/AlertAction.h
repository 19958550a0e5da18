#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantrel {

class AlertActionTarget;

// What an alert button does. A small closed set; equality compares the case and its payload, except
// that any two custom actions are equal (callbacks cannot be compared).
class AlertAction {
public:
    enum class Kind {
        openURL,
        postNotification,
        custom,
        openAccessibilitySettings,
        openMicrophoneSettings,
        openSpeechRecognitionSettings,
        navigateToSettings,
    };

    static AlertAction openURL(std::string url);
    static AlertAction postNotification(std::string name);
    static AlertAction custom(std::function<void()> callback);
    static AlertAction openAccessibilitySettings() { return AlertAction(Kind::openAccessibilitySettings); }
    static AlertAction openMicrophoneSettings() { return AlertAction(Kind::openMicrophoneSettings); }
    static AlertAction openSpeechRecognitionSettings() { return AlertAction(Kind::openSpeechRecognitionSettings); }
    static AlertAction navigateToSettings() { return AlertAction(Kind::navigateToSettings); }

    Kind kind() const { return kind_; }
    // The URL of openURL, the notification name of postNotification; empty otherwise.
    const std::string& text() const { return text_; }

    // Performs the action through the installed desktop target; reports no failure.
    void perform() const;
    void perform(AlertActionTarget& target) const;

    friend bool operator==(const AlertAction& a, const AlertAction& b);

private:
    explicit AlertAction(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string text_;
    std::shared_ptr<const std::function<void()>> callback_;
};

}  // namespace vantrel
