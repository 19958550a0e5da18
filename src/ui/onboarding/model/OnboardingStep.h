#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantrel::ui::onboarding {

// The four steps of the first-run flow, in the order the user walks them.
enum class OnboardingStep { welcome = 0, permissions = 1, intelligence = 2, tryIt = 3 };

inline constexpr std::array<OnboardingStep, 4> kAllSteps = {OnboardingStep::welcome, OnboardingStep::permissions,
                                                           OnboardingStep::intelligence, OnboardingStep::tryIt};

constexpr int rawValue(OnboardingStep step) { return static_cast<int>(step); }
constexpr std::optional<OnboardingStep> stepFromRaw(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<OnboardingStep>(raw);
}

struct StepText {
    std::string_view title;   // the pills' label and the back button's value
    std::string_view symbol;  // pills and hero tile
    std::string_view eyebrow;
    std::string_view headline;
    std::string_view subtitle;
};

inline constexpr std::array<StepText, 4> kStepTexts = {{
    {"Welcome", "mic.and.signal.meter.fill", "PRIVATE DICTATION", "Speak once. Land polished text anywhere.",
     "Vantrel turns your voice into clean, context-aware text without sending audio to any cloud service."},
    {"Permissions", "switch.2", "DESKTOP SETUP", "Give Vantrel what it needs.",
     "Microphone captures your voice and Speech Recognition transcribes it on-device. Accessibility is "
     "optional: it lets Vantrel recognise password fields in Qt, Chromium and Firefox apps."},
    {"Intelligence", "sparkles", "LOCAL POLISHING", "Choose the best on-device polish path.",
     "A system language model is preferred when available. Vantrel AI is the private local fallback when it "
     "is not."},
    {"Try It", "keyboard", "READY", "Hold, speak, release.",
     "Vantrel will stay in the system tray, or in a small button at the top right of the screen while the "
     "desktop has no tray. Use the shortcut in any supported text field when you are ready to dictate."},
}};

// The try-it step's eyebrow while the desktop holds the dictation shortcut.
inline constexpr std::string_view kTryItBlockedEyebrow = "SHORTCUT UNAVAILABLE";

constexpr const StepText& stepText(OnboardingStep step) { return kStepTexts[static_cast<std::size_t>(step)]; }
constexpr std::string_view stepTitle(OnboardingStep step) { return stepText(step).title; }

// Where a pill stands relative to the step shown.
enum class PillStatus { complete, current, notStarted };
constexpr PillStatus pillStatus(OnboardingStep pill, OnboardingStep current) {
    if (rawValue(pill) < rawValue(current)) return PillStatus::complete;
    return pill == current ? PillStatus::current : PillStatus::notStarted;
}
constexpr std::string_view pillStatusValue(PillStatus s) {
    switch (s) {
        case PillStatus::complete: return "Complete";
        case PillStatus::current: return "Current";
        case PillStatus::notStarted: return "Not started";
    }
    return "";
}

}  // namespace vantrel::ui::onboarding
