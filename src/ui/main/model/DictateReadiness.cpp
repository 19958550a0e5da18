#include "ui/main/model/DictateReadiness.h"

#include "app/ProviderIds.h"
#include "app/ShortcutDisplay.h"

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

std::vector<DictateReadiness::StatusRow> DictateReadiness::statusRows(const DictateFacts& f) {
    std::vector<StatusRow> rows{{"keyboard", "Dictation Shortcut", shortcutRow(f)}};
    if (f.heldRewriteShortcut) rows.push_back({"keyboard", "Rewrite Shortcut", heldRewriteRow(*f.heldRewriteShortcut)});
    rows.insert(rows.end(), {
                                {"lock.shield.fill", "Accessibility", accessibilityRow(f)},
                                {"mic.fill", "Microphone", microphoneRow(f)},
                                {"waveform", "Speech Recognition",
                                 permissionRow(f.permissions.speechGranted, RowAction::grantSpeech)},
                                {"sparkles", kSystemModelDisplayName, systemModelRow(f)},
                                {"cpu", "Vantrel AI", vantrelAIRow(f)},
                                {"textformat.abc", "Polishing", polishingRow(f)},
                            });
    return rows;
}

std::string DictateReadiness::readinessSummary(const DictateFacts& f) {
    int permissions = 0;
    int blockers = 0;
    int attention = 0;
    for (const auto& row : statusRows(f)) {
        permissions += row.state.need == RowNeed::permission;
        blockers += row.state.need == RowNeed::blocker;
        attention += row.state.need == RowNeed::attention;
    }
    if (blockers > 0) return counted(blockers + permissions, "item stops", "items stop") + " dictation.";
    if (permissions > 0) return counted(permissions, "permission", "permissions") + " required to dictate.";
    if (attention > 0) return counted(attention, "item needs", "items need") + " your attention.";
    return "Everything is set up and ready to dictate.";
}

std::vector<DictateReadiness::StatusRow> DictateReadiness::stoppingRows(const DictateFacts& f) {
    std::vector<StatusRow> rows = statusRows(f);
    std::erase_if(rows, [](const StatusRow& row) {
        return row.state.need != RowNeed::permission && row.state.need != RowNeed::blocker;
    });
    return rows;
}

std::optional<BannerState> DictateReadiness::systemModelBanner(const DictateFacts& f) {
    using B = BannerState;
    switch (f.systemModel) {
        case SystemModelSupport::unsupported:
            return std::nullopt;
        case SystemModelSupport::needsUpgrade:
            if (f.dismissedOSUpgradeBanner) return std::nullopt;
            return B{"sparkles",
                     "Your Computer Supports a System Language Model",
                     "Update your system to unlock AI-powered text polishing.",
                     "Check for Updates",
                     B::Primary::openSoftwareUpdate,
                     B::Dismissal::osUpgrade};
        case SystemModelSupport::supported:
            if (f.systemModelAvailable || f.dismissedSystemModelBanner) return std::nullopt;
            return B{
                "sparkles", "Enable the System Language Model",  "Unlock AI-powered text polishing for natural output",
                "Enable",   B::Primary::openSystemModelSettings, B::Dismissal::systemModel};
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

StatusRowState DictateReadiness::shortcutRow(const DictateFacts& f) {
    if (f.heldShortcut)
        return {heldShortcutChip(*f.heldShortcut), PaletteRole::destructive, "Change", RowAction::chooseShortcut,
                RowNeed::blocker};
    return {shortcutDisplayText(f.dictationShortcut), PaletteRole::success, std::nullopt, RowAction::none};
}

StatusRowState DictateReadiness::heldRewriteRow(const HeldShortcut& held) {
    return {shortcutDisplayText(held.shortcut) + " \u2022 " + heldShortcutChip(held), PaletteRole::warning, "Change",
            RowAction::chooseShortcut, RowNeed::attention};
}

StatusRowState DictateReadiness::permissionRow(bool granted, RowAction grant) {
    if (granted) return {"Granted", PaletteRole::success, std::nullopt, grant};
    return {"Required", PaletteRole::destructive, "Grant", grant, RowNeed::permission};
}

StatusRowState DictateReadiness::accessibilityRow(const DictateFacts& f) {
    switch (f.permissions.accessibility()) {
        case AccessibilityReadiness::granted: break;
        // Dictation works; only password fields go unrecognised, so it asks for attention.
        case AccessibilityReadiness::switchOff:
            return {"Off", PaletteRole::warning, "Grant", RowAction::turnOnAccessibility, RowNeed::attention};
        // Nothing here can grant it: the desktop runs no accessibility bus for applications to use.
        case AccessibilityReadiness::noService:
            return {"No accessibility service", PaletteRole::warning, std::nullopt, RowAction::none,
                    RowNeed::attention};
        case AccessibilityReadiness::missing: return permissionRow(false, RowAction::grantAccessibility);
    }
    return permissionRow(true, RowAction::grantAccessibility);
}

StatusRowState DictateReadiness::microphoneRow(const DictateFacts& f) {
    const DesktopPermissions& p = f.permissions;
    // Granted and still deaf: no sound server, or one without an input. Nothing to grant; the
    // button asks again once the user has fixed it.
    if (p.microphoneGranted && !p.audioInput)
        return {"No audio input", PaletteRole::destructive, "Check Again", RowAction::checkMicrophone,
                RowNeed::blocker};
    return permissionRow(p.microphoneGranted, RowAction::grantMicrophone);
}

StatusRowState DictateReadiness::systemModelRow(const DictateFacts& f) {
    switch (f.systemModel) {
        case SystemModelSupport::unsupported:
            return {"Not available here", PaletteRole::textSecondary, std::nullopt, RowAction::none};
        case SystemModelSupport::needsUpgrade:
            return {"System update required", PaletteRole::warning, "Update", RowAction::openSoftwareUpdate,
                    RowNeed::attention};
        case SystemModelSupport::supported:
            if (f.systemModelAvailable) return {"Active", PaletteRole::success, std::nullopt, RowAction::none};
            return {"Not enabled", PaletteRole::warning, "Enable", RowAction::openSystemModelSettings,
                    RowNeed::attention};
    }
    return {};
}

StatusRowState DictateReadiness::vantrelAIRow(const DictateFacts& f) {
    using S = DictateFacts::ModelStatus;
    if (const auto tier = shownTier(f)) {
        const std::string name(tierDisplayName(*tier));
        switch (f.modelStatus) {
            case S::loaded: return {name + " \u2022 Loaded", PaletteRole::success, std::nullopt, RowAction::none};
            case S::loading:
                return {name + " \u2022 Loading\u2026", PaletteRole::warning, std::nullopt, RowAction::none,
                        RowNeed::attention};
            case S::sleeping:
            case S::notDownloaded: return {name + " \u2022 Sleeping", PaletteRole::textSecondary, std::nullopt, RowAction::none};
        }
    }
    if (!meetsMemoryGate(f)) return {"Not available on this computer", PaletteRole::textSecondary, std::nullopt, RowAction::none};
    // Missing while chosen, it needs the user; otherwise it is an offer.
    const bool chosen = f.postProcessProviderId == kLocalModelProviderId;
    return {std::string(tierDisplayName(*recommendedTier(f))) + " not downloaded",
            chosen ? PaletteRole::warning : PaletteRole::textSecondary, "Download", RowAction::openAIModelSettings,
            chosen ? RowNeed::attention : RowNeed::none};
}

StatusRowState DictateReadiness::polishingRow(const DictateFacts& f) {
    if (!f.postProcessEnabled) return {"Off", PaletteRole::textSecondary, std::nullopt, RowAction::none};
    const std::string_view id = f.polishingProviderId;
    std::string name = "AI polishing";
    if (id.empty()) name = "Clean-up only";
    if (id == kSystemModelProviderId) name = kSystemModelDisplayName;
    if (id == kLocalModelProviderId) name = "Vantrel AI";
    if (id == kRuleBasedProviderId) name = kRuleBasedDisplayName;
    return {std::move(name), PaletteRole::success, std::nullopt, RowAction::none};
}

FooterStatus DictateReadiness::footerStatus(bool isRecording, bool isTranscribing, bool isProcessing, bool canDictate) {
    if (isRecording) return {"Recording", PaletteRole::error};
    if (isTranscribing) return {"Transcribing", PaletteRole::warning};
    if (isProcessing) return {"AI Polish", PaletteRole::accentLight};
    if (!canDictate) return {"Cannot dictate", PaletteRole::error};
    return {"Ready", PaletteRole::accent};
}

}  // namespace vantrel::ui
