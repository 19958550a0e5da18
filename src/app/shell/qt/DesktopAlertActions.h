#pragma once

#include "app/AlertActionTarget.h"

namespace vantrel {

// What alert buttons open on a Linux desktop. There is no per-application privacy panel here:
// the microphone is chosen in the desktop's sound settings, assistive technologies (which field
// detection uses) are turned on in its accessibility settings, and the speech model is a package,
// which Vantrel's own settings describe.
class DesktopAlertActions final : public AlertActionTarget {
public:
    void openURL(const std::string& url) override;
    void openAccessibilitySettings() override;
    bool canOpenAccessibilitySettings() const override;
    void openMicrophoneSettings() override;
    void openSpeechRecognitionSettings() override;
};

}  // namespace vantrel
