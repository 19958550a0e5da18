#pragma once

#include "app/DesktopPermissions.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui::onboarding {

// What a setup row asks of the user: nothing, an action, or patience.
enum class SetupState { complete, required, working };

constexpr std::string_view setupStateSymbol(SetupState s) {
    switch (s) {
        case SetupState::complete: return "checkmark.circle.fill";
        case SetupState::required: return "arrow.right.circle.fill";
        case SetupState::working: return "arrow.triangle.2.circlepath";
    }
    return "";
}

// Which operation a row's action button runs; the view maps it to the flow.
enum class RowAction { none, requestMicrophone, requestSpeech, requestAccessibility, downloadModel, useBuiltIn };

struct SetupRowModel {
    std::string icon;
    std::string title;
    std::string detail;
    std::string stateTitle;
    SetupState state = SetupState::required;
    std::optional<std::string> actionTitle;  // none: the state chip instead of a button
    std::optional<double> progress;          // a bar while a download runs
    std::string accessibilityValue;
    RowAction action = RowAction::none;

    // The action button's spoken label: "Grant Microphone".
    std::string actionAccessibilityLabel() const { return actionTitle ? *actionTitle + " " + title : std::string(); }
};

// What this desktop can do about a missing requirement. A row offers a button only for what
// really happens here; otherwise its text says what the user can do.
struct PermissionRemedies {
    bool canOpenAccessibilitySettings = false;
};

// The three permission rows, microphone first. While the desktop's accessibility switch is off,
// the Accessibility row asks for it, since password fields cannot be recognised without it.
std::vector<SetupRowModel> permissionRows(const DesktopPermissions& permissions, PermissionRemedies remedies = {});

// What dictation needs of this desktop. The desktop's accessibility service and switch only let
// applications tell which fields take passwords: they are optional, never among these.
enum class Requirement { microphone, speechRecognition, keystrokes };
// The requirements not met yet, in the order of their rows.
std::vector<Requirement> missingRequirements(const DesktopPermissions& permissions);
// The requirement within a sentence: "the microphone".
std::string_view requirementName(Requirement requirement);
// Its permission row, as permissionRows draws it.
SetupRowModel requirementRow(Requirement requirement, const DesktopPermissions& permissions,
                             PermissionRemedies remedies = {});

// A fraction as a whole percentage, truncated: 0.427 is 42. Out-of-range values are clamped.
int wholePercent(double fraction);
// "42 percent", the progress bar's spoken value.
std::string percentSpoken(double fraction);

// What the intelligence step knows when it draws.
struct IntelligenceSituation {
    bool checkFinished = false;           // the system-model check has answered or timed out
    bool systemModelAvailable = false;
    bool passesMemoryGate = true;
    bool proTierPresent = false;
    bool downloading = false;
    double progress = 0;
    std::optional<std::string> error = std::nullopt;
    bool builtInChosen = false;           // the user chose to continue without a download
};

enum class IntelligenceCondition { checking, ready, downloadRequired };
IntelligenceCondition intelligenceCondition(const IntelligenceSituation& s);

// The provider row (exactly one), the error notice, the built-in choice and the explanation
// line, top to bottom.
struct IntelligenceContent {
    SetupRowModel providerRow;
    std::optional<std::string> errorNotice;
    std::optional<SetupRowModel> builtInRow;  // offered wherever a download would otherwise be needed
    bool showsDownloadRequiredText = false;
};
IntelligenceContent intelligenceContent(const IntelligenceSituation& s);

inline constexpr std::string_view kDownloadRequiredText =
    "Download is required on this computer because no system language model is available and Vantrel AI can "
    "run locally.";
inline constexpr std::string_view kNotSupportedText =
    "Vantrel AI is not supported on this computer. Vantrel will use built-in polishing.";

// The fixed text shown for a failed download.
std::string downloadErrorText(const std::exception_ptr& error);

}  // namespace vantrel::ui::onboarding
