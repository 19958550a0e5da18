#pragma once

#include "app/DesktopPermissions.h"
#include "app/HeldShortcut.h"
#include "app/LocalModelControl.h"
#include "ui/main/model/PaletteRole.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::ui {

// How the system language model stands on this machine.
enum class SystemModelSupport {
    unsupported,  // the platform has none at all (Linux): nothing the user can do about it
    needsUpgrade, // an older system version than the model needs
    supported,    // the system has one; whether it is enabled is `systemModelAvailable`
};

// Everything the Dictate page's decisions read, gathered by the page each time it redraws.
struct DictateFacts {
    DesktopPermissions permissions;
    // The stored dictation shortcut, and the dictation and rewrite shortcuts while something keeps
    // them from Vantrel (nothing: none).
    std::string dictationShortcut = "option+space";
    std::optional<HeldShortcut> heldShortcut;
    std::optional<HeldShortcut> heldRewriteShortcut;
    SystemModelSupport systemModel = SystemModelSupport::unsupported;
    bool systemModelAvailable = false;
    std::optional<std::uint64_t> physicalMemoryBytes;  // nothing when the query failed
    bool litePresent = false;
    bool proPresent = false;
    enum class ModelStatus { notDownloaded, sleeping, loading, loaded } modelStatus = ModelStatus::notDownloaded;
    std::string postProcessProviderId;
    bool postProcessEnabled = true;
    // The provider the routing picks for the next dictation into the application in front; empty
    // when nothing polishes (polish level "none").
    std::string polishingProviderId;
    std::string localModelTier;
    bool dismissedSystemModelBanner = false;
    bool dismissedOSUpgradeBanner = false;
    bool dismissedVantrelAIBanner = false;
};

// A status row's state and its fix.
enum class RowAction {
    none,
    chooseShortcut,
    grantAccessibility,
    turnOnAccessibility,
    grantMicrophone,
    checkMicrophone,
    grantSpeech,
    openSystemModelSettings,
    openSoftwareUpdate,
    openAIModelSettings
};

// What a row asks of the user, which the readiness summary counts: a permission or another fault
// that stops dictation, or an item that only needs attention.
enum class RowNeed { none, permission, blocker, attention };

struct StatusRowState {
    std::string statusText;
    PaletteRole color;
    std::optional<std::string> actionTitle;
    RowAction action = RowAction::none;
    RowNeed need = RowNeed::none;
};

struct BannerState {
    std::string symbol;
    std::string title;
    std::string subtitle;
    std::string primaryTitle;
    enum class Primary { openSystemModelSettings, openSoftwareUpdate, startVantrelAISetup } primary;
    enum class Dismissal { systemModel, osUpgrade, vantrelAI } dismissal;
};

struct FooterStatus {
    std::string text;
    PaletteRole color;
};

// The Dictate page's rules, as plain functions of the facts.
struct DictateReadiness {
    static constexpr std::uint64_t kMemoryGateBytes = 8'589'934'591;  // more than this meets the gate

    static bool meetsMemoryGate(const DictateFacts& f);
    // Pro when the machine meets the gate; never lite.
    static std::optional<LocalModelTier> recommendedTier(const DictateFacts& f);
    static LocalModelTier selectedTier(const DictateFacts& f);
    static std::optional<LocalModelTier> shownTier(const DictateFacts& f);
    static bool anyTierPresent(const DictateFacts& f) { return f.litePresent || f.proPresent; }
    static bool systemModelActive(const DictateFacts& f);

    // The status card's rows in order: the dictation shortcut, the rewrite shortcut while it is
    // kept from Vantrel, the three permissions, the system model, Vantrel AI and the polishing
    // provider. The summary, the footer and the headline all read their states here, so none of
    // them tells the user something another denies.
    struct StatusRow {
        const char* icon;
        const char* label;
        StatusRowState state;
    };
    static std::vector<StatusRow> statusRows(const DictateFacts& f);
    // Counts what the rows ask: anything that stops dictation first (missing permissions alone
    // named as such), then the items that need attention.
    static std::string readinessSummary(const DictateFacts& f);
    // The rows that keep dictation from working (a permission missing or another fault), in
    // order. They read only the permissions and the shortcuts among the facts.
    static std::vector<StatusRow> stoppingRows(const DictateFacts& f);
    // No row stops dictation.
    static bool canDictate(const DictateFacts& f) { return stoppingRows(f).empty(); }
    static std::optional<BannerState> systemModelBanner(const DictateFacts& f);
    static std::optional<BannerState> vantrelAIBanner(const DictateFacts& f);
    static StatusRowState shortcutRow(const DictateFacts& f);
    // Only for a rewrite shortcut something keeps: dictation still works, so it asks for attention.
    static StatusRowState heldRewriteRow(const HeldShortcut& held);
    static StatusRowState permissionRow(bool granted, RowAction grant);
    static StatusRowState accessibilityRow(const DictateFacts& f);
    static StatusRowState microphoneRow(const DictateFacts& f);
    static StatusRowState systemModelRow(const DictateFacts& f);
    static StatusRowState vantrelAIRow(const DictateFacts& f);
    // Names the provider that polishes a dictation now: the chosen one, or what it falls back to.
    static StatusRowState polishingRow(const DictateFacts& f);
    // At rest, "Ready" only where a press would dictate.
    static FooterStatus footerStatus(bool isRecording, bool isTranscribing, bool isProcessing, bool canDictate);
};

}  // namespace vantrel::ui
