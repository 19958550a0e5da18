#include "app/SettingsMigrations.h"

#include "app/Logger.h"
#include "app/NotificationNames.h"
#include "app/ProviderIds.h"
#include "platform/Platform.h"

#include <system_error>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using platform::Platform;

bool flag(std::string_view key) { return Platform::defaults().boolForKey(std::string(key)); }
void setFlag(std::string_view key) { Platform::defaults().setBool(std::string(key), true); }

}  // namespace

SettingsMigrations::SettingsMigrations(AppState& state, const AppState::Dependencies& dependencies)
    : state_(state), dependencies_(dependencies) {}

void SettingsMigrations::runAll() {
    migrateProviderToSystemModel();
    migrateProviderFromRuleBased();
    migrateTo15BModel();
    migrateLocalModelTierByMemory();
}

fs::path SettingsMigrations::ownModelsFolder() { return Platform::paths().caches() / "vantrel" / "models"; }

bool SettingsMigrations::systemLanguageModelUsable() {
    return platformGenerationSupportsSystemLanguageModel() && dependencies_.systemLanguageModel->isAvailable();
}

void SettingsMigrations::migrateProviderToSystemModel() {
    if (flag(kProviderToSystemModelFlag)) return;
    if (state_.settingsSnapshot()->postProcessProviderId == kLocalModelProviderId && systemLanguageModelUsable()) {
        Logger::info("Migrating default polish provider from mlx_tamrin to apple_intelligence");
        state_.updateSetting(&AppSettings::postProcessProviderId, kSystemModelProviderId);
    }
    setFlag(kProviderToSystemModelFlag);
}

void SettingsMigrations::migrateProviderFromRuleBased() {
    if (flag(kProviderFromRuleBasedFlag)) return;
    const auto settings = state_.settingsSnapshot();
    if (settings->postProcessProviderId != kRuleBasedProviderId) {
        setFlag(kProviderFromRuleBasedFlag);
        return;
    }
    std::string target;
    if (systemLanguageModelUsable()) {
        target = kSystemModelProviderId;
    } else if (dependencies_.localModel->isModelAvailable(localModelTierFromSetting(settings->localModelTier))) {
        target = kLocalModelProviderId;
    } else {
        // Left unflagged: the move is tried again at the next launch.
        Logger::info("Polish provider migration deferred: no AI provider available yet");
        return;
    }
    Logger::info("Migrating polish provider from rule_based to " + target);
    state_.updateSetting(&AppSettings::postProcessProviderId, target);
    setFlag(kProviderFromRuleBasedFlag);
    Platform::notifications().post(platform::Notification{
        std::string(NotificationName::polishProviderAutoMigrated), {}, {{"newProviderId", target}}});
}

void SettingsMigrations::migrateTo15BModel() {
    if (flag(kTo15BModelFlag)) return;
    // Earlier versions kept this model under shared model-hub folders that other programs own; no
    // Vantrel on this platform ever wrote there, so only Vantrel's own model folder is cleaned.
    bool foundOldCache = false;
    const fs::path candidate = ownModelsFolder() / kOldModelCacheName;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) {
        foundOldCache = true;
        // remove_all does not follow a symbolic link: a link is removed, never what it points at.
        fs::remove_all(candidate, ec);
        if (!ec)
            Logger::info("Removed old Qwen 0.5B model cache: " + candidate.string());
        else
            Logger::warning("Failed to remove old Qwen 0.5B cache: " + ec.message());
    }
    const std::string size = state_.settingsSnapshot()->localModelTier;
    if (foundOldCache || size == "1.5B" || size == "1B" || size == "3B") {
        Logger::info("Resetting Vantrel AI download state for pre-2-tier model migration");
        state_.updateSetting(&AppSettings::localModelDownloaded, false);
    }
    setFlag(kTo15BModelFlag);
}

void SettingsMigrations::migrateLocalModelTierByMemory() {
    if (flag(kLocalModelTierByMemoryFlag)) return;
    // 0 means the size could not be read; that counts as a large memory.
    const std::uint64_t memory = Platform::systemInfo().physicalMemoryBytes();
    if (memory != 0 && memory <= kSmallMemoryLimit) {
        state_.updateSetting(&AppSettings::localModelDownloaded, false);
        setFlag(kLocalModelTierByMemoryFlag);
        return;
    }
    auto& model = *dependencies_.localModel;
    const LocalModelTier current = localModelTierFromSetting(state_.settingsSnapshot()->localModelTier);
    const LocalModelTier recommended = kRecommendedLocalModelTier;
    std::optional<LocalModelTier> cached;
    for (LocalModelTier tier : {LocalModelTier::lite, LocalModelTier::pro}) {
        if (model.isModelAvailable(tier)) {
            cached = tier;
            break;
        }
    }
    if (cached && *cached == current) {
        state_.updateSetting(&AppSettings::localModelDownloaded, model.isModelAvailable(current));
    } else if (cached) {
        Logger::info("Vantrel AI: preserving cached tier " + std::string(tierName(*cached)) + " over recommended " +
                     std::string(tierName(recommended)));
        state_.updateSetting(&AppSettings::localModelTier, std::string(tierName(*cached)));
        state_.updateSetting(&AppSettings::localModelDownloaded, true);
    } else {
        if (current == recommended) {
            state_.updateSetting(&AppSettings::localModelDownloaded, model.isModelAvailable(current));
        } else {
            Logger::info("Migrating Vantrel AI selected model to " + std::string(tierName(recommended)));
            state_.updateSetting(&AppSettings::localModelTier, std::string(tierName(recommended)));
            state_.updateSetting(&AppSettings::localModelDownloaded, false);
        }
        if (!model.isModelAvailable(recommended))
            Logger::info("Vantrel AI recommended model " + std::string(tierName(recommended)) +
                         " is not cached; explicit download required");
    }
    setFlag(kLocalModelTierByMemoryFlag);
}

}  // namespace vantrel
