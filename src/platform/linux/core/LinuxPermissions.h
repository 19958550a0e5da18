#pragma once

#include "platform/Permissions.h"

#include <atomic>
#include <functional>

namespace vantrel::platform {

// A Linux desktop asks no per-application consent: the microphone is authorised, and whether it
// captures anything is whether the audio engine finds an input; speech recognition is authorised
// when the model the installed recogniser loads is there; "accessibility trust" means synthetic
// input can be sent: an X display opens and has the XTest extension.
class LinuxPermissions final : public Permissions {
public:
    using Probe = std::function<bool()>;
    using Reason = std::function<std::string()>;

    explicit LinuxPermissions(Probe speechModelInstalled = installedRecognizerHasModel,
                              Probe accessibilityProbe = hasX11InputSynthesis,
                              Probe audioInputProbe = installedAudioEngineHasInput,
                              Reason speechModelProblem = installedRecognizerModelProblem);

    PermissionStatus microphoneStatus() const override { return PermissionStatus::Authorized; }
    void requestMicrophone(std::function<void(bool granted)> done) override { done(true); }
    PermissionStatus speechRecognitionStatus() const override;
    void requestSpeechRecognition(std::function<void(PermissionStatus)> done) override {
        done(speechRecognitionStatus());
    }
    // No consent is asked here: what is missing is always the model.
    std::string speechRecognitionProblem() const override;
    // There is no prompt on Linux; `prompt` is ignored. A positive answer is kept; a negative one
    // is asked again next time (the display may come up later).
    bool isAccessibilityTrusted(bool prompt) const override;
    // Asked anew each time: a sound server or a microphone comes and goes.
    bool hasAudioInput() const override { return audioInputProbe_ && audioInputProbe_(); }

    // Asks the recogniser installed in the platform whether its model for the system's language
    // (or, failing a recogniser for that language, US English) is there, so this answer and what
    // dictation can load never disagree. No recogniser installed: no model.
    static bool installedRecognizerHasModel();
    // What that recogniser says of its missing model.
    static std::string installedRecognizerModelProblem();
    static bool hasX11InputSynthesis();
    // Asks the audio engine installed in the platform for a capture input, the way a recording
    // does: no sound server, or one without a source, is no input.
    static bool installedAudioEngineHasInput();

private:
    Probe speechModelInstalled_;
    Probe accessibilityProbe_;
    Probe audioInputProbe_;
    Reason speechModelProblem_;
    mutable std::atomic<bool> trusted_{false};
};

}  // namespace vantrel::platform
