#include "ui/settings/model/LocalModelCard.h"

namespace vantrel::ui::settings {

std::string memoryRefusal(LocalModelTier tier) {
    return std::string(tierDisplayName(tier)) + " requires 8 GB RAM minimum. Choose a supported model size.";
}

LocalModelCard localModelCard(std::string_view storedTier, const LocalModelFacts& facts) {
    LocalModelCard card;
    card.selected = localModelTierFromSetting(storedTier);
    if (storedTier == kLiteTierName) card.tierIndex = 0;
    else if (storedTier == kProTierName) card.tierIndex = 1;

    const bool selectedPresent = card.selected == LocalModelTier::lite ? facts.litePresent : facts.proPresent;
    std::optional<LocalModelTier> cached;
    if (facts.litePresent) cached = LocalModelTier::lite;
    else if (facts.proPresent) cached = LocalModelTier::pro;
    const LocalModelTier displayed = selectedPresent ? card.selected : cached.value_or(card.selected);

    if (cached) {
        card.title = "Model ready";
        card.subtitle = std::string(tierDisplayName(displayed)) + " is cached and ready.";
    } else {
        card.title = "Model not downloaded";
        card.subtitle = "Download once to enable private local AI polishing.";
    }
    card.tierPickerEnabled = !facts.downloading;
    card.downloadTitle = "Download " + std::string(tierDisplayName(card.selected));
    card.downloadEnabled = facts.enoughMemory;
    if (facts.downloading) {
        card.state = LocalModelCard::State::downloading;
    } else if (selectedPresent) {
        card.state = LocalModelCard::State::ready;
        card.statusText = "Ready";
    } else {
        card.state = LocalModelCard::State::absent;
        card.statusText = "Not downloaded";
        card.showDownload = true;
    }
    return card;
}

}  // namespace vantrel::ui::settings
