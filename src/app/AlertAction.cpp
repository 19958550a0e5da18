/*
 * Builds alert actions and carries them out. An action is a kind plus at most one payload, a text
 * or a callback, set by its factory function. perform sends links and settings requests to an
 * AlertActionTarget, posts notifications through the platform and calls custom callbacks directly.
 */
#include "app/AlertAction.h"

#include "app/AlertActionTarget.h"
#include "app/NotificationNames.h"
#include "platform/Platform.h"

namespace vantrel {

AlertAction AlertAction::openURL(std::string url) {
    AlertAction action(Kind::openURL);
    action.text_ = std::move(url);
    return action;
}

AlertAction AlertAction::postNotification(std::string name) {
    AlertAction action(Kind::postNotification);
    action.text_ = std::move(name);
    return action;
}

AlertAction AlertAction::custom(std::function<void()> callback) {
    AlertAction action(Kind::custom);
    // Copies of the action share this one callback, including any state it captured.
    action.callback_ = std::make_shared<const std::function<void()>>(std::move(callback));
    return action;
}

void AlertAction::perform() const {
    // The local pointer keeps the target alive during the call, even if another one is installed
    // meanwhile.
    auto target = AlertActionTarget::shared();
    perform(*target);
}

void AlertAction::perform(AlertActionTarget& target) const {
    switch (kind_) {
        case Kind::openURL: target.openURL(text_); break;
        case Kind::postNotification: platform::Platform::notifications().post(text_); break;
        case Kind::custom:
            // The pointer is null in an action that was moved from, and the function is empty if
            // custom() was given none; calling an empty one would throw.
            if (callback_ && *callback_) (*callback_)();
            break;
        case Kind::openAccessibilitySettings: target.openAccessibilitySettings(); break;
        case Kind::openMicrophoneSettings: target.openMicrophoneSettings(); break;
        case Kind::openSpeechRecognitionSettings: target.openSpeechRecognitionSettings(); break;
        case Kind::navigateToSettings:
            platform::Platform::notifications().post(std::string(NotificationName::navigateToSettings));
            break;
    }
}

bool operator==(const AlertAction& a, const AlertAction& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case AlertAction::Kind::openURL:
        // Kinds whose payload must match belong here; those left to the default are equal by kind
        // alone.
        case AlertAction::Kind::postNotification: return a.text_ == b.text_;
        default: return true;
    }
}

}  // namespace vantrel
