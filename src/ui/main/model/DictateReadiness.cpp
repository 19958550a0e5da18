#include "ui/main/model/DictateReadiness.h"

#include "app/ProviderIds.h"

namespace vantrel::ui {
namespace {

std::string counted(int n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace

bool DictateReadiness::meetsMemoryGate(const DictateFacts& f) {
    // A failed query gives the machine the benefit of the doubt.
    return !f.physicalMemoryBytes || *f.physicalMemoryBytes > kMemoryGateBytes;
}

std::optional<LocalModelTier> DictateReadiness::recommendedTier(const DictateFacts& f) {
    if (meetsMemoryGate(f)) return LocalModelTier::pro;
    return std::nullopt;
}

LocalModelTier DictateReadiness::selectedTier(const DictateFacts& f) {
    return localModelTierFromSetting(f.localModelTier);
}

std::optional<LocalModelTier> DictateReadiness::shownTier(const DictateFacts& f) {
    const auto present = [&](LocalModelTier t) { return t == LocalModelTier::lite ? f.litePresent : f.proPresent; };
    if (present(selectedTier(f))) return selectedTier(f);
    if (f.litePresent) return LocalModelTier::lite;
    if (f.proPresent) return LocalModelTier::pro;
    return std::nullopt;
}

bool DictateReadiness::systemModelActive(const DictateFacts& f) {
    return f.systemModel == SystemModelSupport::supported && f.systemModelAvailable;
}

std::array<DictateReadiness::StatusRow, 6> DictateReadiness::statusRows(const DictateFacts& f) {
    return {{
        {"lock.shield.fill", "Accessibility", permissionRow(f.accessibilityGranted, RowAction::grantAccessibility)},
        {"mic.fill", "Microphone", permissionRow(f.microphoneGranted, RowAction::grantMicrophone)},
        {"waveform", "Speech Recognition", permissionRow(f.speechGranted, RowAction::grantSpeech)},
        {"sparkles", "Apple Intelligence", systemModelRow(f)},
        {"cpu", "Vantrel AI", vantrelAIRow(f)},
        {"textformat.abc", "Polishing", polishingRow(f)},
    }};
}

std::string DictateReadiness::readinessSummary(const DictateFacts& f) {
    int missing = 0;
    int attention = 0;
    for (const auto& row : statusRows(f)) {
        missing += row.state.color == PaletteRole::destructive;
        attention += row.state.color == PaletteRole::warning;
    }
    if (missing > 0) return counted(missing, "permission", "permissions") + " required to dictate.";
    if (attention > 0) return counted(attention, "item needs", "items need") + " your attention.";
    return "Everything is set up and ready to dictate.";
}

std::optional<BannerState> DictateReadiness::systemModelBanner(const DictateFacts& f) {
    using B = BannerState;
    switch (f.systemModel) {
        case SystemModelSupport::unsupported:
            return std::nullopt;
        case SystemModelSupport::needsUpgrade:
            if (f.dismissedOSUpgradeBanner) return std::nullopt;
            return B{"sparkles", "Your Mac Supports Apple Intelligence",
                     "Upgrade to macOS 26 to unlock AI-powered text polishing.", "Check for Updates",
                     B::Primary::openSoftwareUpdate, B::Dismissal::osUpgrade};
        case SystemModelSupport::supported:
            if (f.systemModelAvailable || f.dismissedSystemModelBanner) return std::nullopt;
            return B{"sparkles", "Enable Apple Intelligence", "Unlock AI-powered text polishing for natural output",
                     "Enable", B::Primary::openSystemModelSettings, B::Dismissal::systemModel};
    }
    return std::nullopt;
}

std::optional<BannerState> DictateReadiness::vantrelAIBanner(const DictateFacts& f) {
    if (!meetsMemoryGate(f) || anyTierPresent(f)) return std::nullopt;
    const bool selected = f.postProcessProviderId == kLocalModelProviderId;
    if (!selected && (f.dismissedVantrelAIBanner || systemModelActive(f))) return std::nullopt;
    std::string subtitle =
        selected ? "Vantrel AI is selected, but its model is missing. Download it once to enable AI polishing."
                 : "Download " + std::string(tierDisplayName(*recommendedTier(f))) + " (8 GB RAM minimum) for private local polishing on your computer.";
    return BannerState{"cpu", "Vantrel AI", std::move(subtitle), "Download", BannerState::Primary::startVantrelAISetup,
                       BannerState::Dismissal::vantrelAI};
}

StatusRowState DictateReadiness::permissionRow(bool granted, RowAction grant) {
    if (granted) return {"Granted", PaletteRole::success, std::nullopt, grant};
    return {"Required", PaletteRole::destructive, "Grant", grant};
}

StatusRowState DictateReadiness::systemModelRow(const DictateFacts& f) {
    switch (f.systemModel) {
        case SystemModelSupport::unsupported:
            return {"Not available on this system", PaletteRole::textSecondary, std::nullopt, RowAction::none};
        case SystemModelSupport::needsUpgrade:
            return {"macOS 26 required", PaletteRole::warning, "Update", RowAction::openSoftwareUpdate};
        case SystemModelSupport::supported:
            if (f.systemModelAvailable) return {"Active", PaletteRole::success, std::nullopt, RowAction::none};
            return {"Not enabled", PaletteRole::warning, "Enable", RowAction::openSystemModelSettings};
    }
    return {};
}

StatusRowState DictateReadiness::vantrelAIRow(const DictateFacts& f) {
    using S = DictateFacts::ModelStatus;
    if (const auto tier = shownTier(f)) {
        const std::string name(tierDisplayName(*tier));
        switch (f.modelStatus) {
            case S::loaded: return {name + " \u2022 Loaded", PaletteRole::success, std::nullopt, RowAction::none};
            case S::loading: return {name + " \u2022 Loading\u2026", PaletteRole::warning, std::nullopt, RowAction::none};
            case S::sleeping:
            case S::notDownloaded: return {name + " \u2022 Sleeping", PaletteRole::textSecondary, std::nullopt, RowAction::none};
        }
    }
    if (!meetsMemoryGate(f)) return {"Not available on this computer", PaletteRole::textSecondary, std::nullopt, RowAction::none};
    // Missing while chosen, it needs the user; otherwise it is an offer.
    const bool chosen = f.postProcessProviderId == kLocalModelProviderId;
    return {std::string(tierDisplayName(*recommendedTier(f))) + " not downloaded",
            chosen ? PaletteRole::warning : PaletteRole::textSecondary, "Download", RowAction::openAIModelSettings};
}

StatusRowState DictateReadiness::polishingRow(const DictateFacts& f) {
    if (!f.postProcessEnabled) return {"Off", PaletteRole::textSecondary, std::nullopt, RowAction::none};
    const std::string_view id = f.polishingProviderId;
    std::string name = "AI polishing";
    if (id.empty()) name = "Clean-up only";
    if (id == kSystemModelProviderId) name = "Apple Intelligence";
    if (id == kLocalModelProviderId) name = "Vantrel AI";
    if (id == kRuleBasedProviderId) name = "Built-in polishing";
    return {std::move(name), PaletteRole::success, std::nullopt, RowAction::none};
}

FooterStatus DictateReadiness::footerStatus(bool isRecording, bool isTranscribing, bool isProcessing) {
    if (isRecording) return {"Recording", PaletteRole::error};
    if (isTranscribing) return {"Transcribing", PaletteRole::warning};
    if (isProcessing) return {"AI Polish", PaletteRole::accentLight};
    return {"Ready", PaletteRole::accent};
}

}  // namespace vantrel::ui
