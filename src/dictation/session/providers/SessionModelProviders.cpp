#include "dictation/session/providers/SessionModelProviders.h"

#include "ai/AIWarmupService.h"
#include "ai/LocalModelService.h"
#include "ai/LocalModelTiers.h"
#include "ai/SystemModelService.h"

namespace vantrel::SessionModelProviders {

namespace {

class SystemModel final : public session::SystemModelPolisher {
public:
    bool isAvailable() override { return SystemModelService::shared().isAvailable(); }
    std::string polish(const std::string& text, const IntelligenceContext& context) override {
        return SystemModelService::shared().polish(text, context);
    }
    void forgetCachedAvailability() override { SystemModelService::shared().invalidateAvailabilityCache(); }
};

class LocalModel final : public session::LocalModelPolisher {
public:
    explicit LocalModel(std::function<std::string()> size) : size_(std::move(size)) {}
    bool isLoaded() override { return LocalModelService::shared().isModelLoaded(); }
    bool isAvailable() override {
        return LocalModelService::shared().isModelAvailable(localModelTierFromSetting(size_()));
    }
    // Only a model already on disk is loaded: a dictation never starts a download.
    void warmUp() override { LocalModelService::shared().warmUp(false); }
    std::string polishText(const std::string& text, const IntelligenceContext& context,
                           const std::function<bool()>& shouldStop) override {
        return LocalModelService::shared().polishText(text, context, shouldStop);
    }

private:
    std::function<std::string()> size_;
};

}  // namespace

std::shared_ptr<session::SystemModelPolisher> systemModel() { return std::make_shared<SystemModel>(); }

std::shared_ptr<session::LocalModelPolisher> localModel(std::function<std::string()> modelSize) {
    return std::make_shared<LocalModel>(std::move(modelSize));
}

void warmUp() { AIWarmupService::shared().warmUp(); }

}  // namespace vantrel::SessionModelProviders
