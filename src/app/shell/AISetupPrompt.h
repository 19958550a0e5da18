#pragma once

#include "app/AlertDescriptor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// The offer to set the local model up, made at most once per run to a machine that could run it
// but has no language model at all. A user who chose built-in polishing is not asked, nor one who
// answered "Later" while nothing has changed since: the situation they answered is kept, and the
// offer comes back only once the provider or the models on disk differ from it.
struct AISetupPrompt {
    // Compared with the installed memory (the platform rounds the kernel's figure, a little under
    // it, up to whole GiB), so an 8 GiB machine qualifies.
    static constexpr std::uint64_t kMinimumMemoryBytes = 8'589'934'592;

    struct Facts {
        std::optional<std::uint64_t> physicalMemory;  // none: unreadable (the prompt is not blocked)
        bool liteAvailable = false;
        bool proAvailable = false;
        std::string providerId;  // the stored polish provider
    };

    enum class Decision {
        alreadyPrompted,
        builtInChosen,
        notEnoughMemory,
        localModelPresent,
        answeredLater,
        askSystemModel,
    };

    // Before the system model is asked, which happens off the main thread. `laterSituation` is
    // what was kept when the user last answered "Later" (none: never, or since asked again).
    static Decision decide(bool alreadyPrompted, const Facts& facts,
                           const std::optional<std::string>& laterSituation = std::nullopt);

    // What the answer "Later" holds for: the provider chosen and the models present.
    static std::string situation(const Facts& facts);

    static AlertDescriptor alert(std::function<void()> setUpNow, std::function<void()> later = {});
};

}  // namespace vantrel
