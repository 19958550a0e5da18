/*
 * Holds the process-wide target for alert buttons, starting with one that only logs a warning.
 * shared and setShared reach it through a mutex and a slot that are created on first use, so
 * static initialization order does not matter.
 */
#include "app/AlertActionTarget.h"

#include "app/Logger.h"

#include <mutex>

namespace vantrel {
namespace {

class LoggingAlertActionTarget final : public AlertActionTarget {
public:
    void openURL(const std::string& url) override { unavailable("open " + url); }
    void openAccessibilitySettings() override { unavailable("open the Accessibility settings"); }
    void openMicrophoneSettings() override { unavailable("open the Microphone settings"); }
    void openSpeechRecognitionSettings() override { unavailable("open the Speech Recognition settings"); }

private:
    static void unavailable(const std::string& what) {
        Logger::warning("Alert action could not " + what + ": no desktop service installed");
    }
};

std::mutex& targetMutex() {
    static std::mutex m;
    return m;
}
// Does not lock by itself: callers hold targetMutex for as long as they use the reference.
std::shared_ptr<AlertActionTarget>& targetSlot() {
    static std::shared_ptr<AlertActionTarget> target = std::make_shared<LoggingAlertActionTarget>();
    return target;
}

}  // namespace

std::shared_ptr<AlertActionTarget> AlertActionTarget::shared() {
    std::lock_guard lock(targetMutex());
    // Returns a copy of the pointer, so the caller uses the target outside the lock.
    return targetSlot();
}

void AlertActionTarget::setShared(std::shared_ptr<AlertActionTarget> target) {
    std::lock_guard lock(targetMutex());
    // Null brings back the logging target, so shared() never returns null. The old target may be
    // destroyed here under the lock, so its destructor must not call shared() or setShared().
    targetSlot() = target ? std::move(target) : std::make_shared<LoggingAlertActionTarget>();
}

}  // namespace vantrel
