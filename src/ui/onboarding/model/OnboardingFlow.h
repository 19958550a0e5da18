#pragma once

#include "app/DesktopPermissionsWatch.h"
#include "platform/DispatchQueue.h"
#include "ui/onboarding/model/OnboardingFooter.h"
#include "ui/onboarding/model/OnboardingRows.h"
#include "ui/onboarding/model/OnboardingStep.h"
#include "ui/onboarding/model/TryItStep.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
class AppState;
}
namespace vantrel::platform {
class Accessibility;
class Permissions;
}

namespace vantrel::ui::onboarding {

// The local model as the flow needs it. downloadPro returns at once; its callbacks may run on any
// thread, progress any number of times, then done exactly once (null on success, only after the
// file was verified and moved into place).
class OnboardingLocalModel {
public:
    virtual ~OnboardingLocalModel() = default;
    virtual bool isProPresent() = 0;
    virtual void downloadPro(std::function<void(double)> progress, std::function<void(std::exception_ptr)> done) = 0;
};

struct OnboardingServices {
    std::shared_ptr<platform::Permissions> permissions;
    // The desktop's accessibility switch is read and turned on through it; none: no switch.
    std::shared_ptr<platform::Accessibility> accessibility;
    std::shared_ptr<platform::MainQueue> mainQueue;
    AppState* appState = nullptr;  // the settings writer and the completion flag; outlives the flow
    std::shared_ptr<OnboardingLocalModel> localModel;
    std::function<bool()> passesMemoryGate;
    // Asks whether the system language model can be used; answers once, on any thread, possibly
    // never.
    std::function<void(std::function<void(bool)>)> checkSystemModel;
    std::function<void()> openAccessibilitySettings;
    // Tries a dictation shortcut the user recorded: registers and stores it, or answers why not
    // (the answer is empty once it works). None: the try-it step offers no recorder.
    std::function<std::string(const std::string& candidate)> recordDictationShortcut;
};

// The first-run flow's state and behaviour: the step machine, the permission states, the system
// model check raced against a timeout and the local model download. Main thread only. Work it
// starts (the permission reads, the timeout, answers from other threads) ends with it: late
// answers find it gone and are dropped.
class OnboardingFlow {
public:
    // Seconds between reads of what the desktop grants, made off the main loop on every step.
    static constexpr double kPollInterval = 1.0;
    static constexpr double kSystemModelTimeout = 12.0;   // seconds

    struct Callbacks {
        std::function<void()> changed;    // redraw
        std::function<void()> completed;  // close the onboarding window
    };

    OnboardingFlow(OnboardingServices services, Callbacks callbacks);
    ~OnboardingFlow();
    OnboardingFlow(const OnboardingFlow&) = delete;
    OnboardingFlow& operator=(const OnboardingFlow&) = delete;

    // The view came on screen: reads the permissions now and every poll interval from then on,
    // and starts the system model check (once).
    void appeared();

    OnboardingStep step() const { return step_; }
    // The permissions as last read. The desktop's accessibility switch is among them: its row asks
    // for it, but dictation works without it, so it is no requirement of the step.
    const DesktopPermissions& permissions() const { return permissions_; }
    bool microphoneGranted() const { return permissions_.microphoneReady(); }
    bool speechGranted() const { return permissions_.speechGranted; }
    bool accessibilityGranted() const { return permissions_.accessibilityTrusted; }
    bool allPermissionsGranted() const { return microphoneGranted() && speechGranted() && accessibilityGranted(); }
    bool systemModelCheckFinished() const { return checkFinished_; }
    bool systemModelAvailable() const { return systemModelAvailable_; }
    bool downloading() const { return downloading_; }
    double downloadProgress() const { return progress_; }
    const std::optional<std::string>& downloadError() const { return error_; }
    bool builtInChosen() const { return builtInChosen_; }

    // Read live at every call: the memory gate and the files on disk are never cached.
    IntelligenceSituation intelligenceSituation() const;
    FooterModel footer() const;
    std::vector<SetupRowModel> permissionRows() const;
    // The try-it step's heading and what keeps a press from dictating, if anything does.
    TryItContent tryIt(bool shortcutHeld) const;
    IntelligenceContent intelligenceContent() const;

    void primaryAction();
    void advanceStep();
    void goBack();
    void perform(RowAction action);

    void requestMicrophoneAccess();
    void requestSpeechRecognition();
    void requestAccessibility();
    void startVantrelAIDownload();
    void useBuiltInPolishing();

private:
    void changed();
    // Stores permissions learnt other than by a read (a request's answer), so the next read is
    // compared with what the rows show.
    void storePermissions(const DesktopPermissions& now);
    PermissionRemedies remedies() const;
    // Posts work to the main queue that runs only if this flow still exists then.
    std::function<void(std::function<void(OnboardingFlow&)>)> mainPoster() const;
    void finishSystemModelCheck(bool available);

    OnboardingServices services_;
    Callbacks callbacks_;
    OnboardingStep step_ = OnboardingStep::welcome;
    DesktopPermissions permissions_;
    bool permissionsRead_ = false;
    bool checkStarted_ = false;
    bool checkFinished_ = false;
    bool systemModelAvailable_ = false;
    bool downloading_ = false;
    double progress_ = 0;
    std::optional<std::string> error_;
    bool builtInChosen_ = false;
    std::uint64_t downloadRun_ = 0;
    // Counts the user's polishing choices (a download started, built-in chosen), so a download's
    // end can tell whether the user chose again meanwhile.
    std::uint64_t choices_ = 0;
    platform::CancellableRef checkTimeout_;
    std::shared_ptr<OnboardingFlow*> self_;
    // Declared last, so it ends first: its answers write the members above.
    DesktopPermissionsWatch permissionsWatch_;
};

}  // namespace vantrel::ui::onboarding
