#include "rewrite/providers/StandardRewriteModels.h"

#include "ai/LocalModelService.h"
#include "ai/LocalModelTiers.h"
#include "ai/SystemModelService.h"

namespace vantrel::StandardRewriteModels {

namespace {

class SystemModel final : public SystemRewriteModel {
public:
    bool isAvailable() override { return SystemModelService::shared().isAvailable(); }
    int contextSize() override { return SystemModelService::shared().contextSize(); }
    std::string rewrite(const std::string& text, const std::string& instruction, double maxRatio,
                        double minRatio) override {
        return SystemModelService::shared().rewrite(text, instruction, maxRatio, minRatio);
    }
};

class LocalModel final : public LocalRewriteModel {
public:
    bool isModelAvailable(bool liteTier) override {
        return LocalModelService::shared().isModelAvailable(liteTier ? LocalModelTier::lite : LocalModelTier::pro);
    }
    std::string rewrite(const std::string& text, const std::string& instruction, double maxRatio,
                        double minRatio) override {
        return LocalModelService::shared().rewriteText(text, instruction, maxRatio, minRatio);
    }
};

}  // namespace

std::shared_ptr<SystemRewriteModel> systemModel() { return std::make_shared<SystemModel>(); }
std::shared_ptr<LocalRewriteModel> localModel() { return std::make_shared<LocalModel>(); }

std::shared_ptr<RewriteService> makeRewriteService(std::function<AppSettings()> settings,
                                                   std::shared_ptr<session::RewriteMemory> lastTextStore) {
    return RewriteService::make({systemModel(), localModel(), nullptr, std::move(settings), nullptr,
                                 std::move(lastTextStore)});
}

}  // namespace vantrel::StandardRewriteModels
