/*
 * Resolves the settings, the stored provider id and the availability flags to one provider by
 * plain case analysis, without loading or asking a model.
 */
#include "dictation/PolishPlan.h"

#include "app/AppSettings.h"

namespace vantrel {

bool localModelAllowed(const AppSettings& settings) { return !settings.safeModeEnabled; }

std::optional<PostProcessProvider> plannedPolishProvider(const AppSettings& settings, std::string_view providerId,
                                                         PolishAvailability available) {
    using P = PostProcessProvider;
    if (!settings.postProcessEnabled || settings.polishLevel == PolishLevel::none) return std::nullopt;
    if (settings.polishLevel == PolishLevel::minimal) return P::ruleBased;
    // Safe Mode makes the local model count as unavailable, so the cases below need no test of
    // their own.
    const bool local = available.localModel && localModelAllowed(settings);
    switch (resolvePostProcessProvider(providerId)) {
        case P::ruleBased: return P::ruleBased;
        case P::systemModel:
            if (available.systemModel) return P::systemModel;
            return local ? P::localModel : P::ruleBased;
        // `localLLM` is never returned: it becomes the local model or the rules, and an available
        // system model is not tried.
        case P::localLLM: return local ? P::localModel : P::ruleBased;
        case P::localModel:
            if (local) return P::localModel;
            return available.systemModel ? P::systemModel : P::ruleBased;
    }
    return P::ruleBased;
}

}  // namespace vantrel
