#include "ui/onboarding/model/OnboardingFlow.h"

#include "app/AppState.h"
#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "app/SettingsMigrations.h"
#include "platform/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"

#include <utility>

namespace vantrel::ui::onboarding {
namespace {

bool authorized(platform::PermissionStatus s) { return s == platform::PermissionStatus::Authorized; }

// Stores `value` and reports whether it changed.
template <typename T>
bool store(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

// The read connects to the sound server and asks the session bus: it runs on the watch's queue,
// never on the main loop, where it would hold up every redraw and every press for as long as a
// loaded bus takes to answer.
DesktopPermissionsWatch::Read desktopPermissionsReader(const OnboardingServices& services) {
    if (!services.permissions) return nullptr;
    return [permissions = services.permissions, accessibility = services.accessibility] {
        return DesktopPermissions::read(*permissions, accessibility.get());
    };
}

}  // namespace

OnboardingFlow::OnboardingFlow(OnboardingServices services, Callbacks callbacks)
    : services_(std::move(services)),
      callbacks_(std::move(callbacks)),
      self_(std::make_shared<OnboardingFlow*>(this)),
      permissionsWatch_(
          desktopPermissionsReader(services_),
          [this](const DesktopPermissions& now) {
              if (store(permissions_, now)) changed();
          },
          kPollInterval) {}

OnboardingFlow::~OnboardingFlow() {
    *self_ = nullptr;
    if (checkTimeout_) checkTimeout_->cancel();
}

void OnboardingFlow::changed() {
    if (callbacks_.changed) callbacks_.changed();
}

std::function<void(std::function<void(OnboardingFlow&)>)> OnboardingFlow::mainPoster() const {
    // Holds only the queue and a weak handle, so it may outlive the flow and run on any thread.
    return [queue = services_.mainQueue, weak = std::weak_ptr<OnboardingFlow*>(self_)](
               std::function<void(OnboardingFlow&)> work) {
        queue->async([weak, work = std::move(work)] {
            if (auto self = weak.lock(); self && *self) work(**self);
        });
    };
}

void OnboardingFlow::appeared() {
    if (services_.permissions) {
        // Only the first read is waited for, since before it there is nothing true to show; every
        // later one runs off the main loop and is told when it differs. All three are read again,
        // not only the accessibility: a permission granted in the desktop's settings after a
        // refusal shows up without leaving the step.
        const bool first = !std::exchange(permissionsRead_, true);
        const auto& accessibility = services_.accessibility;
        if (first && store(permissions_, DesktopPermissions::read(*services_.permissions, accessibility.get())))
            changed();
        permissionsWatch_.start(permissions_);
        if (!first) permissionsWatch_.readNow();
    }
    if (checkStarted_) return;
    checkStarted_ = true;
    if (!services_.checkSystemModel) {
        finishSystemModelCheck(false);
        return;
    }
    std::weak_ptr<OnboardingFlow*> weak = self_;
    checkTimeout_ = services_.mainQueue->asyncAfter(platform::Duration(kSystemModelTimeout), [weak] {
        if (auto self = weak.lock(); self && *self) (*self)->finishSystemModelCheck(false);
    });
    services_.checkSystemModel([post = mainPoster()](bool available) {
        post([available](OnboardingFlow& flow) { flow.finishSystemModelCheck(available); });
    });
}

void OnboardingFlow::finishSystemModelCheck(bool available) {
    // The first answer wins: a late one (after the timeout) is not looked at again.
    if (checkFinished_) return;
    if (checkTimeout_) checkTimeout_->cancel();
    checkFinished_ = true;
    systemModelAvailable_ = available;
    changed();
}

IntelligenceSituation OnboardingFlow::intelligenceSituation() const {
    IntelligenceSituation s;
    s.checkFinished = checkFinished_;
    s.systemModelAvailable = systemModelAvailable_;
    s.passesMemoryGate = services_.passesMemoryGate ? services_.passesMemoryGate() : true;
    s.proTierPresent = services_.localModel && services_.localModel->isProPresent();
    s.downloading = downloading_;
    s.progress = progress_;
    s.error = error_;
    s.builtInChosen = builtInChosen_;
    return s;
}

FooterModel OnboardingFlow::footer() const {
    const auto condition = step_ == OnboardingStep::intelligence ? intelligenceCondition(intelligenceSituation())
                                                                 : IntelligenceCondition::ready;
    return footerModel(step_, missingRequirements(permissions_), condition);
}

PermissionRemedies OnboardingFlow::remedies() const {
    return {.canOpenAccessibilitySettings = bool(services_.openAccessibilitySettings)};
}

std::vector<SetupRowModel> OnboardingFlow::permissionRows() const {
    return onboarding::permissionRows(permissions_, remedies());
}

TryItContent OnboardingFlow::tryIt(bool shortcutHeld) const {
    return tryItContent(permissions_, shortcutHeld, remedies());
}

IntelligenceContent OnboardingFlow::intelligenceContent() const {
    return onboarding::intelligenceContent(intelligenceSituation());
}

void OnboardingFlow::primaryAction() {
    if (footer().disabled) return;
    if (step_ != OnboardingStep::tryIt) {
        advanceStep();
        return;
    }
    if (services_.appState) services_.appState->setOnboardingComplete(true);
    if (callbacks_.completed) callbacks_.completed();
}

void OnboardingFlow::advanceStep() {
    if (auto next = stepFromRaw(rawValue(step_) + 1)) {
        step_ = *next;
        changed();
    }
}

void OnboardingFlow::goBack() {
    if (auto previous = stepFromRaw(rawValue(step_) - 1)) {
        step_ = *previous;
        changed();
    }
}

void OnboardingFlow::perform(RowAction action) {
    switch (action) {
        case RowAction::none: return;
        case RowAction::requestMicrophone: return requestMicrophoneAccess();
        case RowAction::requestSpeech: return requestSpeechRecognition();
        case RowAction::requestAccessibility: return requestAccessibility();
        case RowAction::downloadModel: return startVantrelAIDownload();
        case RowAction::useBuiltIn: return useBuiltInPolishing();
    }
}

void OnboardingFlow::storePermissions(const DesktopPermissions& now) {
    if (permissionsWatch_.running()) permissionsWatch_.start(now);
    if (store(permissions_, now)) changed();
}

void OnboardingFlow::requestMicrophoneAccess() {
    if (!services_.permissions) return;
    services_.permissions->requestMicrophone([post = mainPoster()](bool granted) {
        post([granted](OnboardingFlow& flow) {
            // Granted, it still captures nothing without a sound server and a device: the read
            // says whether one answers.
            if (granted) return flow.permissionsWatch_.readNow();
            DesktopPermissions p = flow.permissions_;
            p.microphoneGranted = false;
            p.audioInput = false;
            flow.storePermissions(p);
        });
    });
}

void OnboardingFlow::requestSpeechRecognition() {
    if (!services_.permissions) return;
    services_.permissions->requestSpeechRecognition([post = mainPoster()](platform::PermissionStatus status) {
        post([granted = authorized(status)](OnboardingFlow& flow) {
            DesktopPermissions p = flow.permissions_;
            p.speechGranted = granted;
            flow.storePermissions(p);
        });
    });
}

void OnboardingFlow::requestAccessibility() {
    Logger::log("Requesting accessibility permission...");
    if (services_.permissions) (void)services_.permissions->isAccessibilityTrusted(true);
    // Keystrokes are there and only the desktop's switch is off: that is what Grant turns on.
    if (permissions_.accessibility() == AccessibilityReadiness::switchOff && services_.accessibility) {
        turnOnDesktopAccessibility(*services_.accessibility);
        return permissionsWatch_.readNow();
    }
    if (services_.openAccessibilitySettings) services_.openAccessibilitySettings();
}

void OnboardingFlow::useBuiltInPolishing() {
    ++choices_;
    builtInChosen_ = true;
    if (services_.appState) {
        services_.appState->updateSetting(&AppSettings::postProcessProviderId, std::string(kRuleBasedProviderId));
        // A choice the user made here is not one of the old defaults that a later launch moves to
        // an AI provider on its own.
        platform::Platform::defaults().setBool(std::string(SettingsMigrations::kProviderFromRuleBasedFlag), true);
    }
    changed();
}

void OnboardingFlow::startVantrelAIDownload() {
    if (services_.passesMemoryGate && !services_.passesMemoryGate()) {
        error_ = std::string(kNotSupportedText);
        changed();
        return;
    }
    if (!services_.localModel) return;
    downloading_ = true;
    progress_ = 0;
    error_.reset();
    // Built-in polishing stays chosen while the model downloads: a download that fails must not
    // take away the way on that the user already picked.
    const std::uint64_t choice = ++choices_;
    std::string providerAtStart;
    if (services_.appState) {
        services_.appState->updateSetting(&AppSettings::localModelTier, std::string(kProTierName));
        providerAtStart = services_.appState->settings().postProcessProviderId;
    }
    const std::uint64_t run = ++downloadRun_;
    changed();

    std::weak_ptr<OnboardingFlow*> weak = self_;
    auto queue = services_.mainQueue;
    AppState* appState = services_.appState;
    const bool systemModelAvailable = systemModelAvailable_;
    services_.localModel->downloadPro(
        [post = mainPoster(), run](double fraction) {
            post([run, fraction](OnboardingFlow& flow) {
                if (flow.downloadRun_ != run || !flow.downloading_) return;
                // Progress arrives many times a second; the row only shows whole percents.
                const bool shownChanges = wholePercent(fraction) != wholePercent(flow.progress_);
                flow.progress_ = fraction;
                if (shownChanges) flow.changed();
            });
        },
        [weak, queue, run, choice, appState, providerAtStart, systemModelAvailable](std::exception_ptr error) {
            queue->async([weak, run, choice, appState, providerAtStart, systemModelAvailable, error] {
                auto self = weak.lock();
                OnboardingFlow* flow = self ? *self : nullptr;
                if (flow && flow->downloadRun_ != run) return;  // a newer run owns the row
                // The settings are written even when the window has closed since: the model is
                // there and the user asked for it. The provider only when nobody chose one since
                // the download began.
                const bool choseSince = flow && flow->choices_ != choice;
                if (!error && appState) {
                    appState->updateSetting(&AppSettings::localModelTier, std::string(kProTierName));
                    const bool providerUnchanged = appState->settings().postProcessProviderId == providerAtStart;
                    if (!systemModelAvailable && providerUnchanged && !choseSince)
                        appState->updateSetting(&AppSettings::postProcessProviderId, std::string(kLocalModelProviderId));
                }
                if (!flow) return;
                flow->downloading_ = false;
                if (error) {
                    flow->error_ = downloadErrorText(error);
                } else {
                    flow->progress_ = 1.0;
                    // The model the user asked for last is what polishes now.
                    if (!choseSince) flow->builtInChosen_ = false;
                }
                flow->changed();
            });
        });
}

}  // namespace vantrel::ui::onboarding
