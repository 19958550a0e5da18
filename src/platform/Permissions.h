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

// The distribution package that holds the speech recogniser's US English model; installing it is
// what "granting" speech recognition means on a Linux desktop.
inline constexpr char kSpeechModelPackage[] = "pocketsphinx-en-us";

// Microphone, speech recognition and accessibility consent. The request callbacks may run on any
// thread; callers hop to the main queue.
class Permissions {
public:
    virtual ~Permissions() = default;
    virtual PermissionStatus microphoneStatus() const = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> done) = 0;
    virtual PermissionStatus speechRecognitionStatus() const = 0;
    virtual void requestSpeechRecognition(std::function<void(PermissionStatus)> done) = 0;
    // Where no consent is asked, what keeps speech recognition from running while it is not
    // authorised, in words about what is missing ("The speech model at ... cannot be read: it does
    // not exist"); empty where the status is a consent of the user's.
    virtual std::string speechRecognitionProblem() const { return {}; }
    virtual bool isAccessibilityTrusted(bool prompt) const = 0;
    // Whether a granted microphone would capture anything now: where no consent is asked, the
    // sound server and an input device are what can be missing. Quick enough for the main thread.
    virtual bool hasAudioInput() const { return true; }
};

}  // namespace vantrel::platform
