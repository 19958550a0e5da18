#pragma once

#include <string_view>

namespace vantrel {

// The two size tiers of the local model, in scan order: wherever the engine looks for the first
// tier on disk it tries lite, then pro.
enum class LocalModelTier { lite, pro };

// The tiers' spellings in the settings document and in the model folder names.
inline constexpr std::string_view kLiteTierName = "lite";
inline constexpr std::string_view kProTierName = "pro";

inline constexpr LocalModelTier kRecommendedLocalModelTier = LocalModelTier::pro;

constexpr std::string_view tierName(LocalModelTier tier) {
    return tier == LocalModelTier::lite ? kLiteTierName : kProTierName;
}

// The tiers as the user interface names them.
constexpr std::string_view tierDisplayName(LocalModelTier tier) {
    return tier == LocalModelTier::lite ? "Vantrel AI Lite" : "Vantrel AI Pro";
}

// "lite" names the lite tier; every other stored value (including old ones such as "1.5B") pro.
constexpr LocalModelTier localModelTierFromSetting(std::string_view stored) {
    return stored == kLiteTierName ? LocalModelTier::lite : LocalModelTier::pro;
}

// What the application state and its migrations need of the local model service. The application
// wiring supplies the real service; until then no model is loaded or available.
class LocalModelControl {
public:
    virtual ~LocalModelControl() = default;
    virtual bool isModelLoaded() = 0;
    // The tier's model is loaded, or its model file is complete on disk.
    virtual bool isModelAvailable(LocalModelTier tier) = 0;
    // Unloads the model when it is loaded and unused for at least `idleSeconds`; true when it did.
    virtual bool unloadIfIdle(double idleSeconds) = 0;
    virtual void unloadModel() = 0;
};

class NoLocalModel final : public LocalModelControl {
public:
    bool isModelLoaded() override { return false; }
    bool isModelAvailable(LocalModelTier) override { return false; }
    bool unloadIfIdle(double) override { return false; }
    void unloadModel() override {}
};

}  // namespace vantrel
