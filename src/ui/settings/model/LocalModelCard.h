#pragma once

#include "app/LocalModelControl.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::ui::settings {


// What the model service says about the tiers and the running download, read without waiting.
struct LocalModelFacts {
    bool litePresent = false;
    bool proPresent = false;
    bool downloading = false;
    double progress = 0.0;
    bool enoughMemory = true;
};

// The local-model card for the stored tier text and the facts. The selected tier can always be
// downloaded when it is not on disk, whichever other tier is.
struct LocalModelCard {
    enum class State { downloading, ready, absent };
    State state = State::absent;
    std::string title;
    std::string subtitle;
    LocalModelTier selected = LocalModelTier::pro;
    std::optional<std::size_t> tierIndex;  // none for a stored text that names neither tier
    bool tierPickerEnabled = true;
    bool showDownload = false;             // a Download row for the selected tier
    std::string downloadTitle;
    bool downloadEnabled = true;
    std::string statusText;                // "Ready" / "Not downloaded"; empty while downloading
};
LocalModelCard localModelCard(std::string_view storedTier, const LocalModelFacts& facts);

// The text of a download refused for lack of memory.
std::string memoryRefusal(LocalModelTier tier);

}  // namespace vantrel::ui::settings
