#pragma once

#include "dictation/PostProcessProvider.h"

#include <optional>
#include <string_view>

namespace vantrel {

struct AppSettings;

// What this computer can polish with now, as the polish router finds it before it asks a model.
struct PolishAvailability {
    bool systemModel = false;
    bool localModel = false;  // loaded, or on disk and loadable
};

// Safe Mode keeps the local model away from the user's text, whichever route would reach it.
bool localModelAllowed(const AppSettings& settings);

// The provider that polishes the next dictation into an ordinary field when `providerId` is the
// one the session picked for the application in front: polishing off or at level "none" polish
// nothing (only the clean-up runs), "minimal" uses the built-in rules, "full" follows the router's
// chain of fallbacks over what is available. The router takes the same decisions, so what the
// views name is what the next dictation uses, unless a model fails while it answers.
std::optional<PostProcessProvider> plannedPolishProvider(const AppSettings& settings, std::string_view providerId,
                                                         PolishAvailability available);

}  // namespace vantrel
