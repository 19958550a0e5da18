#pragma once

#include "app/AppState.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace vantrel {

// The one-shot migrations that bring settings written by earlier versions up to date. They run in
// the application state's initialiser, in this order, each guarded by its own Boolean user-defaults
// flag; every settings change goes through the state's writers (saved and announced at once).
class SettingsMigrations {
public:
    static constexpr std::string_view kProviderToSystemModelFlag = "migratedProviderToAppleIntelligence_v55";
    static constexpr std::string_view kProviderFromRuleBasedFlag = "migratedProviderFromRuleBased_v93";
    static constexpr std::string_view kTo15BModelFlag = "migratedTo15BModel_v58";
    static constexpr std::string_view kLocalModelTierByMemoryFlag = "migratedVantrelAIPrimaryTo3B_v102";
    static constexpr std::array<std::string_view, 4> kFlagsInOrder{
        kProviderToSystemModelFlag, kProviderFromRuleBasedFlag, kTo15BModelFlag, kLocalModelTierByMemoryFlag};

    // The folder name an old model-hub cache of the 0.5B model used.
    static constexpr std::string_view kOldModelCacheName = "models--mlx-community--Qwen2.5-0.5B-Instruct-4bit";
    // Below this many bytes of memory (8 GiB) the local model tier is not settled.
    static constexpr std::uint64_t kSmallMemoryLimit = 0x1FFFFFFFFULL;

    SettingsMigrations(AppState& state, const AppState::Dependencies& dependencies);

    void runAll();
    void migrateProviderToSystemModel();
    void migrateProviderFromRuleBased();
    void migrateTo15BModel();
    void migrateLocalModelTierByMemory();

    // Vantrel's own model folder (<Caches>/vantrel/models): the only place the old-cache clean-up
    // looks. Shared model-hub folders belong to other programs and are never touched.
    static std::filesystem::path ownModelsFolder();

private:
    bool systemLanguageModelUsable();

    AppState& state_;
    const AppState::Dependencies& dependencies_;
};

}  // namespace vantrel
