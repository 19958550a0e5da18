#pragma once

#include "app/AlertDescriptor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// The offer to set the local model up, made at most once per run to a machine that could run it
// but has no language model at all. A user who chose built-in polishing is not asked.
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

    enum class Decision { alreadyPrompted, builtInChosen, notEnoughMemory, localModelPresent, askSystemModel };

    // Before the system model is asked, which happens off the main thread.
    static Decision decide(bool alreadyPrompted, const Facts& facts);

    static AlertDescriptor alert(std::function<void()> setUpNow);
};

}  // namespace vantrel
