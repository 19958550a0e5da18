#include "ui/onboarding/OnboardingProcessServices.h"

#include "ai/LocalModelService.h"
#include "app/AlertActionTarget.h"
#include "app/AppState.h"
#include "app/Uuid.h"
#include "platform/Platform.h"

namespace vantrel::ui::onboarding {
namespace {

using platform::Platform;

// The download blocks for as long as it takes, so it runs on a queue of its own; the service
// itself cancels an older download when a newer one starts.
class SharedLocalModel final : public OnboardingLocalModel, public std::enable_shared_from_this<SharedLocalModel> {
public:
    bool isProPresent() override { return LocalModelService::shared().isModelAvailable(LocalModelTier::pro); }

    void downloadPro(std::function<void(double)> progress, std::function<void(std::exception_ptr)> done) override {
        if (!queue_) queue_ = Platform::current().queues->makeSerialQueue("com.vantrel.onboarding.download");
        queue_->async([self = shared_from_this(), progress = std::move(progress), done = std::move(done)] {
            auto& service = LocalModelService::shared();
            const std::string id = Uuid::random().string();
            service.registerDownloadProgressListener(id, progress, [] {});
            std::exception_ptr error;
            try {
                service.downloadModel(LocalModelTier::pro);
            } catch (...) {
                error = std::current_exception();
            }
            service.removeDownloadProgressListener(id);
            done(error);
        });
    }

private:
    platform::DispatchQueueRef queue_;
};

}  // namespace

OnboardingServices processOnboardingServices() {
    const auto& platform = Platform::current();
    OnboardingServices s;
    s.permissions = platform.permissions;
    s.accessibility = platform.accessibility;
    s.mainQueue = platform.mainQueue;
    s.appState = &AppState::shared();
    s.localModel = std::make_shared<SharedLocalModel>();
    s.passesMemoryGate = [] { return LocalModelService::hasEnoughMemory(); };
    s.checkSystemModel = [queues = platform.queues](std::function<void(bool)> answer) {
        if (!queues) return answer(false);
        auto queue = queues->makeSerialQueue("com.vantrel.onboarding.system-model");
        // The queue holds itself until the check returns; a check that never returns keeps one
        // idle thread, and the flow's timeout has long moved on.
        queue->async([queue, answer = std::move(answer)] {
            answer(AppState::shared().dependencies().systemLanguageModel->isAvailable());
        });
    };
    // Only where this desktop has an accessibility settings program: otherwise the row offers no
    // button that would do nothing.
    if (const auto target = AlertActionTarget::shared(); target && target->canOpenAccessibilitySettings())
        s.openAccessibilitySettings = [target] { target->openAccessibilitySettings(); };
    return s;
}

}  // namespace vantrel::ui::onboarding
