#pragma once

#include <functional>
#include <string>

namespace vantrel::platform {

enum class PermissionStatus { NotDetermined, Denied, Restricted, Authorized };

inline const char* toString(PermissionStatus s) {
    switch (s) {
        case PermissionStatus::NotDetermined: return "notDetermined";
        case PermissionStatus::Denied: return "denied";
        case PermissionStatus::Restricted: return "restricted";
        case PermissionStatus::Authorized: return "authorized";
    }
    return "unknown";
}

// Microphone, speech recognition and accessibility consent. The request callbacks may run on any
// thread; callers hop to the main queue.
class Permissions {
public:
    virtual ~Permissions() = default;
    virtual PermissionStatus microphoneStatus() const = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> done) = 0;
    virtual PermissionStatus speechRecognitionStatus() const = 0;
    virtual void requestSpeechRecognition(std::function<void(PermissionStatus)> done) = 0;
    virtual bool isAccessibilityTrusted(bool prompt) const = 0;
};

}  // namespace vantrel::platform
