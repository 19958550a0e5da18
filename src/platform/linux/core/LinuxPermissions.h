#pragma once

#include "platform/Permissions.h"

#include <atomic>
#include <filesystem>
#include <functional>

namespace vantrel::platform {

// A Linux desktop asks no per-application consent: the microphone is authorised; speech
// recognition is authorised when the recogniser's English model is installed; "accessibility
// trust" means synthetic input can be sent: an X display opens and has the XTest extension.
class LinuxPermissions final : public Permissions {
public:
    using AccessibilityProbe = std::function<bool()>;
    static constexpr const char* kSpeechModelFolder = "/usr/share/pocketsphinx/model/en-us";

    explicit LinuxPermissions(std::filesystem::path speechModelFolder = kSpeechModelFolder,
                              AccessibilityProbe probe = hasX11InputSynthesis);

    PermissionStatus microphoneStatus() const override { return PermissionStatus::Authorized; }
    void requestMicrophone(std::function<void(bool granted)> done) override { done(true); }
    PermissionStatus speechRecognitionStatus() const override;
    void requestSpeechRecognition(std::function<void(PermissionStatus)> done) override {
        done(speechRecognitionStatus());
    }
    // There is no prompt on Linux; `prompt` is ignored. A positive answer is kept; a negative one
    // is asked again next time (the display may come up later).
    bool isAccessibilityTrusted(bool prompt) const override;

    static bool hasX11InputSynthesis();

private:
    std::filesystem::path speechModelFolder_;
    AccessibilityProbe probe_;
    mutable std::atomic<bool> trusted_{false};
};

}  // namespace vantrel::platform
