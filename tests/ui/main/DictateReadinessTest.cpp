#include "ui/main/model/DictateReadiness.h"

#include "platform/HotKeys.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantrel::ui;
using vantrel::HeldShortcut;

namespace {

constexpr std::uint64_t kAltShift = vantrel::platform::ModifierFlag::option | vantrel::platform::ModifierFlag::shift;
constexpr std::uint64_t kCtrlShift = vantrel::platform::ModifierFlag::control | vantrel::platform::ModifierFlag::shift;

constexpr std::uint64_t GiB = 1ull << 30;
using S = SystemModelSupport;
using Status = DictateFacts::ModelStatus;

// Everything granted, a supported and available system model, 16 GiB, no tier.
DictateFacts ready() {
    DictateFacts f;
    f.permissions.microphoneGranted = f.permissions.audioInput = true;
    f.permissions.speechGranted = f.permissions.accessibilityTrusted = true;
    f.permissions.accessibilityService = true;
    f.systemModel = S::supported;
    f.systemModelAvailable = true;
    f.physicalMemoryBytes = 16 * GiB;
    f.postProcessProviderId = "apple_intelligence";
    f.localModelTier = "pro";
    return f;
}

// The summary, the footer and the rows say one thing: a count in the summary is the count of rows
// asking for it, and "ready" only where no row stops dictation.
void expectSummaryCountsTheRows(const DictateFacts& f) {
    int stopping = 0;
    int attention = 0;
    for (const auto& row : DictateReadiness::statusRows(f)) {
        stopping += row.state.need == RowNeed::permission || row.state.need == RowNeed::blocker;
        attention += row.state.need == RowNeed::attention;
        // A row in the warning or error colour always says what it wants.
        if (row.state.color == PaletteRole::destructive || row.state.color == PaletteRole::warning) {
            EXPECT_NE(row.state.need, RowNeed::none) << row.label;
        }
    }
    const std::string summary = DictateReadiness::readinessSummary(f);
    const std::string footer =
        DictateReadiness::footerStatus(false, false, false, DictateReadiness::canDictate(f)).text;
    EXPECT_EQ(DictateReadiness::canDictate(f), stopping == 0) << summary;
    if (stopping > 0) {
        EXPECT_TRUE(summary.starts_with(std::to_string(stopping) + " ")) << summary;
        EXPECT_EQ(summary.find("ready"), std::string::npos) << summary;
        EXPECT_EQ(footer, "Cannot dictate");
    } else {
        EXPECT_EQ(footer, "Ready");
        if (attention > 0) {
            EXPECT_TRUE(summary.starts_with(std::to_string(attention) + " ")) << summary;
        } else {
            EXPECT_EQ(summary, "Everything is set up and ready to dictate.");
        }
    }
}

TEST(DictateReadiness, SummaryCountsMissingPermissionsFirstThenItemsNeedingAttention) {
    const struct {
        const char* name;
        std::function<void(DictateFacts&)> change;
        const char* summary;
    } cases[] = {
        {"tier present", [](auto& f) { f.proPresent = true; }, "Everything is set up and ready to dictate."},
        // A model not downloaded is an offer, shown in the quiet colour, unless Vantrel AI is chosen.
        {"no tier", [](auto&) {}, "Everything is set up and ready to dictate."},
        {"Vantrel AI chosen, no tier", [](auto& f) { f.postProcessProviderId = "mlx_tamrin"; },
         "1 item needs your attention."},
        {"old system, Vantrel AI chosen, no tier",
         [](auto& f) {
             f.systemModel = S::needsUpgrade;
             f.postProcessProviderId = "mlx_tamrin";
         },
         "2 items need your attention."},
        {"below the gate, no tier", [](auto& f) { f.physicalMemoryBytes = 8 * GiB - 1; },
         "Everything is set up and ready to dictate."},
        {"memory query failed",
         [](auto& f) {
             f.physicalMemoryBytes.reset();
             f.postProcessProviderId = "mlx_tamrin";
         },
         "1 item needs your attention."},
        {"one permission",
         [](auto& f) {
             f.permissions.microphoneGranted = false;
             f.systemModel = S::needsUpgrade;
         },
         "1 permission required to dictate."},
        {"three permissions",
         [](auto& f) {
             f.permissions.microphoneGranted = f.permissions.speechGranted = f.permissions.accessibilityTrusted = false;
         },
         "3 permissions required to dictate."},
        // Linux: no system model can exist, so it is nothing to attend to.
        {"no system model here",
         [](auto& f) {
             f.systemModel = S::unsupported;
             f.systemModelAvailable = false;
             f.litePresent = true;
         },
         "Everything is set up and ready to dictate."},
        {"system model off",
         [](auto& f) {
             f.systemModelAvailable = false;
             f.litePresent = true;
         },
         "1 item needs your attention."},
    };
    for (const auto& c : cases) {
        auto f = ready();
        c.change(f);
        EXPECT_EQ(DictateReadiness::readinessSummary(f), c.summary) << c.name;
        expectSummaryCountsTheRows(f);
    }
}

// What the desktop really does, row by row: a held shortcut, an accessibility switch that is off,
// no sound server. Each row, the summary and the footer read the same facts.
TEST(DictateReadiness, RowsSummaryAndFooterTellTheSameTruth) {
    const struct {
        const char* name;
        std::function<void(DictateFacts&)> change;
        const char* row;      // the row that changes
        const char* rowText;  // what it says
        const char* action;   // its button, "" for none
        const char* summary;
    } cases[] = {
        {"shortcut held", [](auto& f) { f.heldShortcut = HeldShortcut{"option+space"}; }, "Dictation Shortcut",
         "Taken by your desktop", "Change", "1 item stops dictation."},
        {"accessibility switch off", [](auto& f) { f.permissions.assistiveTechnologies = false; }, "Accessibility",
         "Off", "Grant", "1 item needs your attention."},
        {"no sound server", [](auto& f) { f.permissions.audioInput = false; }, "Microphone", "No audio input",
         "Check Again", "1 item stops dictation."},
        {"all three",
         [](auto& f) {
             f.heldShortcut = HeldShortcut{"option+space"};
             f.permissions.assistiveTechnologies = false;
             f.permissions.audioInput = false;
         },
         "Accessibility", "Off", "Grant", "2 items stop dictation."},
        {"held shortcut and a missing permission",
         [](auto& f) {
             f.heldShortcut = HeldShortcut{"option+space"};
             f.permissions.speechGranted = false;
         },
         "Speech Recognition", "Required", "Grant", "2 items stop dictation."},
        {"switch on", [](auto& f) { f.permissions.assistiveTechnologies = true; }, "Accessibility", "Granted", "",
         "Everything is set up and ready to dictate."},
        {"a desktop without the switch", [](auto& f) { f.permissions.assistiveTechnologies.reset(); }, "Accessibility",
         "Granted", "", "Everything is set up and ready to dictate."},
        // No accessibility bus: nothing to grant from here, and password fields go unrecognised.
        {"a desktop without an accessibility service",
         [](auto& f) {
             f.permissions.accessibilityService = false;
             f.permissions.assistiveTechnologies = false;
         },
         "Accessibility", "No accessibility service", "", "1 item needs your attention."},
        {"shortcut free", [](auto& f) { f.dictationShortcut = "control+shift+d"; }, "Dictation Shortcut",
         "Ctrl + Shift + D", "", "Everything is set up and ready to dictate."},
        // The layout switch takes the rewrite chord: dictation still works, the row asks for a change.
        {"rewrite taken by the layout switch",
         [](auto& f) {
             f.heldRewriteShortcut = HeldShortcut{"option+shift+space", HeldShortcut::Holder::layoutSwitch, kAltShift};
         },
         "Rewrite Shortcut", "Alt + Shift + Space \u2022 Taken by the layout switch", "Change",
         "1 item needs your attention."},
        {"dictation taken by the layout switch",
         [](auto& f) {
             f.dictationShortcut = "control+shift+d";
             f.heldShortcut = HeldShortcut{"control+shift+d", HeldShortcut::Holder::layoutSwitch, kCtrlShift};
         },
         "Dictation Shortcut", "Taken by the layout switch", "Change", "1 item stops dictation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = ready();
        f.systemModel = S::unsupported;
        f.systemModelAvailable = false;
        f.proPresent = true;
        c.change(f);
        EXPECT_EQ(DictateReadiness::readinessSummary(f), c.summary);
        expectSummaryCountsTheRows(f);
        bool found = false;
        for (const auto& row : DictateReadiness::statusRows(f)) {
            if (std::string_view(row.label) != c.row) continue;
            found = true;
            EXPECT_EQ(row.state.statusText, c.rowText);
            EXPECT_EQ(row.state.actionTitle.value_or(""), c.action);
        }
        EXPECT_TRUE(found);
    }
}

TEST(DictateReadiness, BannersFollowSystemMemoryTiersProviderAndDismissals) {
    const struct {
        const char* name;
        std::function<void(DictateFacts&)> change;
        const char* aiBanner;       // title, or "" for none
        const char* vantrelBanner;  // subtitle, or "" for none
    } cases[] = {
        {"all set", [](auto& f) { f.proPresent = true; }, "", ""},
        {"available, no tier", [](auto&) {}, "", ""},
        {"old system, no tier", [](auto& f) { f.systemModel = S::needsUpgrade; },
         "Your Computer Supports a System Language Model",
         "Download Vantrel AI Pro (8 GB RAM minimum) for private local polishing on your computer."},
        {"old system dismissed",
         [](auto& f) {
             f.systemModel = S::needsUpgrade;
             f.dismissedOSUpgradeBanner = true;
             f.dismissedVantrelAIBanner = true;
         },
         "", ""},
        {"not enabled",
         [](auto& f) {
             f.systemModelAvailable = false;
             f.litePresent = true;
         },
         "Enable the System Language Model", ""},
        {"not enabled, dismissed",
         [](auto& f) {
             f.systemModelAvailable = false;
             f.dismissedSystemModelBanner = true;
             f.dismissedVantrelAIBanner = true;
         },
         "", ""},
        {"local model chosen, dismissed, missing",
         [](auto& f) {
             f.postProcessProviderId = "mlx_tamrin";
             f.dismissedVantrelAIBanner = true;
         },
         "", "Vantrel AI is selected, but its model is missing. Download it once to enable AI polishing."},
        {"below the gate",
         [](auto& f) {
             f.physicalMemoryBytes = 4 * GiB;
             f.postProcessProviderId = "mlx_tamrin";
             f.systemModel = S::unsupported;
         },
         "", ""},
        {"linux, no tier",
         [](auto& f) {
             f.systemModel = S::unsupported;
             f.systemModelAvailable = false;
         },
         "", "Download Vantrel AI Pro (8 GB RAM minimum) for private local polishing on your computer."},
    };
    for (const auto& c : cases) {
        auto f = ready();
        c.change(f);
        const auto ai = DictateReadiness::systemModelBanner(f);
        const auto local = DictateReadiness::vantrelAIBanner(f);
        EXPECT_EQ(ai ? ai->title : "", c.aiBanner) << c.name;
        EXPECT_EQ(local ? local->subtitle : "", c.vantrelBanner) << c.name;
    }
}

TEST(DictateReadiness, ProviderRowsNameTheShownTierAndTheirFix) {
    const struct {
        const char* name;
        std::function<void(DictateFacts&)> change;
        const char* text;
        PaletteRole color;
        RowAction action;
    } cases[] = {
        {"pro chosen, only lite, loaded", [](auto& f) { f.litePresent = true; f.modelStatus = Status::loaded; },
         "Vantrel AI Lite \u2022 Loaded", PaletteRole::success, RowAction::none},
        {"loading", [](auto& f) { f.proPresent = true; f.modelStatus = Status::loading; },
         "Vantrel AI Pro \u2022 Loading\u2026", PaletteRole::warning, RowAction::none},
        {"file there, status not downloaded", [](auto& f) { f.proPresent = true; },
         "Vantrel AI Pro \u2022 Sleeping", PaletteRole::textSecondary, RowAction::none},
        {"unknown size reads as pro", [](auto& f) { f.localModelTier = "xyz"; f.litePresent = f.proPresent = true; },
         "Vantrel AI Pro \u2022 Sleeping", PaletteRole::textSecondary, RowAction::none},
        {"below the gate", [](auto& f) { f.physicalMemoryBytes = 4 * GiB; }, "Not available on this computer",
         PaletteRole::textSecondary, RowAction::none},
        {"missing", [](auto&) {}, "Vantrel AI Pro not downloaded", PaletteRole::textSecondary, RowAction::openAIModelSettings},
    };
    for (const auto& c : cases) {
        auto f = ready();
        c.change(f);
        const auto row = DictateReadiness::vantrelAIRow(f);
        EXPECT_EQ(row.statusText, c.text) << c.name;
        EXPECT_EQ(row.color, c.color) << c.name;
        EXPECT_EQ(row.action, c.action) << c.name;
        EXPECT_EQ(row.actionTitle.has_value(), c.action != RowAction::none) << c.name;
    }

    auto f = ready();
    EXPECT_EQ(DictateReadiness::systemModelRow(f).statusText, "Active");
    f.systemModelAvailable = false;
    EXPECT_EQ(DictateReadiness::systemModelRow(f).actionTitle, "Enable");
    f.systemModel = S::needsUpgrade;
    EXPECT_EQ(DictateReadiness::systemModelRow(f).statusText, "System update required");
    f.systemModel = S::unsupported;
    const auto here = DictateReadiness::systemModelRow(f);
    EXPECT_EQ(here.statusText, "Not available here");
    EXPECT_FALSE(here.actionTitle);

    const auto granted = DictateReadiness::permissionRow(true, RowAction::grantMicrophone);
    EXPECT_EQ(granted.statusText, "Granted");
    EXPECT_FALSE(granted.actionTitle);
    EXPECT_EQ(DictateReadiness::permissionRow(false, RowAction::grantMicrophone).actionTitle, "Grant");
}

// The row names what the routing picked for the next dictation, not the choice in the settings.
TEST(DictateReadiness, PolishingRowNamesTheProviderThatPolishes) {
    const std::pair<const char*, const char*> cases[] = {
        {"apple_intelligence", "System language model"},
        {"mlx_tamrin", "Vantrel AI"},
        {"rule_based", "Built-in polishing"},
        {"", "Clean-up only"},
        {"someday_provider", "AI polishing"},
    };
    for (const auto& [planned, text] : cases) {
        auto f = ready();
        f.postProcessProviderId = "mlx_tamrin";  // the choice does not decide the name
        f.polishingProviderId = planned;
        const auto row = DictateReadiness::polishingRow(f);
        EXPECT_EQ(row.statusText, text) << planned;
        EXPECT_EQ(row.color, PaletteRole::success) << planned;
        EXPECT_FALSE(row.actionTitle) << planned;
    }
    auto off = ready();
    off.postProcessEnabled = false;
    EXPECT_EQ(DictateReadiness::polishingRow(off).statusText, "Off");
    EXPECT_EQ(DictateReadiness::polishingRow(off).color, PaletteRole::textSecondary);
}

TEST(DictateReadiness, FooterPutsRecordingBeforeTranscribingBeforeProcessing) {
    EXPECT_EQ(DictateReadiness::footerStatus(true, true, true, false).text, "Recording");
    EXPECT_EQ(DictateReadiness::footerStatus(false, true, true, false).text, "Transcribing");
    EXPECT_EQ(DictateReadiness::footerStatus(false, false, true, false).text, "AI Polish");
    EXPECT_EQ(DictateReadiness::footerStatus(false, false, true, true).color, PaletteRole::accentLight);
    EXPECT_EQ(DictateReadiness::footerStatus(false, false, false, true).text, "Ready");
    EXPECT_EQ(DictateReadiness::footerStatus(false, false, false, false).text, "Cannot dictate");
}

}  // namespace
