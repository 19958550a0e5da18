#include "ui/onboarding/model/OnboardingRows.h"

#include "ai/LocalModelError.h"
#include "ai/ModelDownloadFailureText.h"
#include "app/LocalModelControl.h"
#include "platform/Permissions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::ui::onboarding {
namespace {

struct PermissionRowText {
    std::string_view icon;
    std::string_view title;
    std::string_view detail;
    std::string_view missingStateTitle;
    std::string_view actionTitle;  // empty: nothing on this desktop grants it from here
    RowAction action;
    std::string_view missingDetail;  // what the user can do instead; empty: `detail` as it is
};

const std::string kSpeechMissingDetail = std::string("The speech model is not installed. Install the package ") +
                                         platform::kSpeechModelPackage + " (sudo apt install " +
                                         platform::kSpeechModelPackage + "); this step sees it at once.";

constexpr PermissionRowText kMicrophoneRow{
    "mic.fill", "Microphone", "Capture your voice for dictation.", "Required", "Grant", RowAction::requestMicrophone, {}};
// Nothing to grant here: the sound server or the device is missing, and the poll sees it come.
constexpr PermissionRowText kMicrophoneWithoutInput{
    "mic.fill",
    "Microphone",
    "Capture your voice for dictation.",
    "No Input",
    {},
    RowAction::none,
    "No sound server or microphone answers. Start PulseAudio (or PipeWire's PulseAudio service) and connect a "
    "microphone; this step sees it at once."};
// A Linux desktop grants speech recognition by having the model installed: no button can do that.
const PermissionRowText kSpeechRow{"waveform.and.magnifyingglass",
                                   "Speech Recognition",
                                   "Use on-device speech recognition to transcribe audio.",
                                   "Not Installed",
                                   {},
                                   RowAction::none,
                                   kSpeechMissingDetail};
// Without keystrokes nothing can be pasted: that part is required.
constexpr std::string_view kKeystrokesDetail = "Listen for the shortcut and paste polished text at your cursor.";
// Here pasting needs no accessibility: the desktop's switch only lets applications say which of
// their fields take passwords, so dictation works without it.
constexpr std::string_view kPasswordFieldsDetail =
    "Optional: lets Vantrel recognise password fields in Qt, Chromium and Firefox apps, so what you dictate "
    "there is never polished or kept.";
constexpr PermissionRowText kAccessibilityWithSettings{
    "accessibility", "Accessibility", kKeystrokesDetail, "Open Settings", "Open", RowAction::requestAccessibility, {}};
constexpr PermissionRowText kAccessibilityWithoutSettings{
    "accessibility",
    "Accessibility",
    kKeystrokesDetail,
    "Unavailable",
    {},
    RowAction::none,
    "Vantrel cannot send keystrokes on this display. It needs an X11 session whose server offers the XTest "
    "extension."};
constexpr PermissionRowText kAccessibilityGranted{
    "accessibility", "Accessibility", kPasswordFieldsDetail, {}, {}, RowAction::none, {}};

// Keystrokes can be sent, but the desktop's accessibility is off: applications publish no fields,
// so a password dictated into one would be polished and kept like any other text. Grant turns the
// switch on; applications started before it publish nothing until they are started again.
constexpr PermissionRowText kAccessibilitySwitchOff{
    "accessibility",
    "Accessibility",
    kPasswordFieldsDetail,
    "Off",
    "Grant",
    RowAction::requestAccessibility,
    "Optional. Desktop accessibility is off, so password fields in Qt, Chromium and Firefox apps go "
    "unrecognised. Grant turns it on; apps already open must be restarted."};

// No accessibility bus runs on this session: no application can tell Vantrel which of its fields
// take passwords, and no button here changes that.
constexpr PermissionRowText kAccessibilityWithoutService{
    "accessibility",
    "Accessibility",
    kPasswordFieldsDetail,
    "No Service",
    {},
    RowAction::none,
    "Optional. This desktop has no accessibility service, so no app can show Vantrel its password fields: "
    "what you dictate there is handled like any other text. Installing at-spi2-core provides it."};

SetupRowModel permissionRow(const PermissionRowText& t, bool granted) {
    SetupRowModel row;
    row.icon = t.icon;
    row.title = t.title;
    row.detail = !granted && !t.missingDetail.empty() ? t.missingDetail : t.detail;
    row.stateTitle = granted ? "Allowed" : std::string(t.missingStateTitle);
    row.state = granted ? SetupState::complete : SetupState::required;
    if (!granted && !t.actionTitle.empty()) row.actionTitle = std::string(t.actionTitle);
    row.accessibilityValue = granted ? "Allowed" : "Required";
    row.action = granted ? RowAction::none : t.action;
    return row;
}

constexpr std::string_view kProDisplayName = tierDisplayName(LocalModelTier::pro);

std::string downloadInvitation() {
    return "Download " + std::string(kProDisplayName) + " once for private local polishing. 8 GB RAM minimum to run smoothly.";
}

SetupRowModel readyRow(std::string icon, std::string title, std::string detail) {
    SetupRowModel row;
    row.icon = std::move(icon);
    row.title = std::move(title);
    row.detail = std::move(detail);
    row.stateTitle = "Ready";
    row.state = SetupState::complete;
    row.accessibilityValue = "Ready";
    return row;
}

SetupRowModel localModelRow(const IntelligenceSituation& s) {
    if (s.proTierPresent)
        return readyRow("cpu", std::string(kProDisplayName), "Downloaded and ready for private local polishing.");
    SetupRowModel row;
    row.icon = "cpu";
    row.title = kProDisplayName;
    row.detail = downloadInvitation();
    if (s.downloading) {
        const int percent = wholePercent(s.progress);
        row.stateTitle = s.progress > 0 ? std::to_string(percent) + "%" : "Starting";
        row.state = SetupState::working;
        row.progress = s.progress;
        row.accessibilityValue = "Downloading " + std::to_string(percent) + " percent";
        return row;
    }
    row.state = SetupState::required;
    row.action = RowAction::downloadModel;
    row.stateTitle = s.error ? "Retry" : "Required";
    row.actionTitle = s.error ? "Retry" : "Download";
    row.accessibilityValue = s.error ? "Download failed" : "Required";
    return row;
}

// Offered wherever the flow would otherwise need a download to go on, so a machine without a
// system model and without network or disk space for the local model is never stuck.
SetupRowModel builtInChoiceRow(bool chosen) {
    if (chosen)
        return readyRow("textformat", "Built-in Polishing",
                        "Vantrel will use built-in polishing. You can download Vantrel AI later in Settings.");
    SetupRowModel row;
    row.icon = "textformat";
    row.title = "Built-in Polishing";
    row.detail = "Continue without a download: Vantrel cleans up your text with its built-in rules.";
    row.stateTitle = "Optional";
    row.state = SetupState::required;
    row.actionTitle = "Use";
    row.accessibilityValue = "Optional";
    row.action = RowAction::useBuiltIn;
    return row;
}

}  // namespace

std::vector<SetupRowModel> permissionRows(const DesktopPermissions& p, PermissionRemedies remedies) {
    const auto& microphone = p.microphoneGranted && !p.audioInput ? kMicrophoneWithoutInput : kMicrophoneRow;
    std::vector<SetupRowModel> rows{permissionRow(microphone, p.microphoneReady()),
                                    permissionRow(kSpeechRow, p.speechGranted)};
    switch (p.accessibility()) {
        case AccessibilityReadiness::granted: rows.push_back(permissionRow(kAccessibilityGranted, true)); break;
        case AccessibilityReadiness::switchOff: rows.push_back(permissionRow(kAccessibilitySwitchOff, false)); break;
        case AccessibilityReadiness::noService:
            rows.push_back(permissionRow(kAccessibilityWithoutService, false));
            break;
        case AccessibilityReadiness::missing:
            rows.push_back(permissionRow(
                remedies.canOpenAccessibilitySettings ? kAccessibilityWithSettings : kAccessibilityWithoutSettings,
                false));
            break;
    }
    return rows;
}

std::vector<Requirement> missingRequirements(const DesktopPermissions& p) {
    std::vector<Requirement> missing;
    if (!p.microphoneReady()) missing.push_back(Requirement::microphone);
    if (!p.speechGranted) missing.push_back(Requirement::speechRecognition);
    if (!p.accessibilityTrusted) missing.push_back(Requirement::keystrokes);
    return missing;
}

std::string_view requirementName(Requirement requirement) {
    switch (requirement) {
        case Requirement::microphone: return "the microphone";
        case Requirement::speechRecognition: return "speech recognition";
        case Requirement::keystrokes: return "accessibility";
    }
    return "";
}

SetupRowModel requirementRow(Requirement requirement, const DesktopPermissions& permissions,
                             PermissionRemedies remedies) {
    // The rows stand in the requirements' order.
    return permissionRows(permissions, remedies).at(static_cast<std::size_t>(requirement));
}

int wholePercent(double fraction) {
    if (!(fraction > 0)) return 0;
    return static_cast<int>(std::trunc(std::min(fraction, 1.0) * 100.0));
}

std::string percentSpoken(double fraction) { return std::to_string(wholePercent(fraction)) + " percent"; }

IntelligenceCondition intelligenceCondition(const IntelligenceSituation& s) {
    if (!s.checkFinished) return IntelligenceCondition::checking;
    if (s.systemModelAvailable || !s.passesMemoryGate || s.proTierPresent || s.builtInChosen)
        return IntelligenceCondition::ready;
    return IntelligenceCondition::downloadRequired;
}

IntelligenceContent intelligenceContent(const IntelligenceSituation& s) {
    IntelligenceContent c;
    if (!s.checkFinished) {
        c.providerRow.icon = "sparkles";
        c.providerRow.title = "Checking System Language Model";
        c.providerRow.detail = "Vantrel is checking the preferred on-device provider in the background.";
        c.providerRow.stateTitle = "Checking";
        c.providerRow.state = SetupState::working;
        c.providerRow.accessibilityValue = "Checking";
    } else if (s.systemModelAvailable) {
        c.providerRow = readyRow("sparkles", "System Language Model",
                                 "Ready and selected by default. Vantrel AI remains optional in Settings.");
    } else if (s.passesMemoryGate) {
        c.providerRow = localModelRow(s);
    } else {
        c.providerRow = readyRow("textformat", "Built-in Polishing",
                                 "This computer has no system language model and cannot run a local Vantrel AI "
                                 "model, so Vantrel will use built-in polishing as a fallback.");
    }
    const bool localRowShown = s.checkFinished && !s.systemModelAvailable && s.passesMemoryGate;
    if (localRowShown) c.errorNotice = s.error;
    const bool downloadNeeded = s.passesMemoryGate && !s.systemModelAvailable && !s.proTierPresent;
    if (localRowShown && downloadNeeded) c.builtInRow = builtInChoiceRow(s.builtInChosen);
    // "Download is required" is untrue beside the built-in choice, and would push that choice
    // down the step.
    c.showsDownloadRequiredText = downloadNeeded && !s.builtInChosen && !c.builtInRow;
    return c;
}

std::string downloadErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const LocalModelError& e) {
        // The step's own way on: its Retry button is right there.
        if (e.code() == LocalModelError::Code::downloadCancelled) return "Download cancelled. Choose Retry to continue setup.";
    } catch (...) {
    }
    return modelDownloadFailureText(error);
}

}  // namespace vantrel::ui::onboarding
