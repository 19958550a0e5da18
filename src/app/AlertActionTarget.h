#pragma once

#include <memory>
#include <string>

namespace vantrel {

// The desktop effects of alert buttons: opening an address and the system's privacy settings for
// Accessibility, the microphone and speech recognition. The application wiring installs the
// desktop's implementation; until then each request is only logged.
class AlertActionTarget {
public:
    virtual ~AlertActionTarget() = default;
    virtual void openURL(const std::string& url) = 0;
    virtual void openAccessibilitySettings() = 0;
    // Whether openAccessibilitySettings can open anything on this desktop; a button that would do
    // nothing is not offered.
    virtual bool canOpenAccessibilitySettings() const { return false; }
    virtual void openMicrophoneSettings() = 0;
    virtual void openSpeechRecognitionSettings() = 0;

    // The installed target; thread-safe.
    static std::shared_ptr<AlertActionTarget> shared();
    static void setShared(std::shared_ptr<AlertActionTarget> target);
};

}  // namespace vantrel
