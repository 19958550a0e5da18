#include "ui/onboarding/model/OnboardingFooter.h"

#include <string>

namespace vantrel::ui::onboarding {
namespace {

struct FooterRow {
    std::string_view title;
    bool disabled;
    std::string_view hint;
    std::string_view status;
    bool warning = false;
};

constexpr FooterRow kWelcome{"Set Up Vantrel", false, "Starts Vantrel setup", "Setup takes about one minute."};
constexpr FooterRow kPermissionsReady{"Continue", false, "Continues to intelligence setup",
                                      "All required permissions are ready."};
// A requirement this desktop cannot grant from here (a package to install, a display without
// XTest) must not trap the user in setup: they may go on, told plainly what will not work. The
// texts name what is missing (footerModel), never the optional rows beside it.
constexpr FooterRow kPermissionsMissing{"Continue Anyway", false, "Continues setup; dictation will not work until ",
                                        "Dictation will not work until ", true};
constexpr FooterRow kChecking{"Checking...", true, "Wait for the system language model check to finish",
                              "Checking local intelligence..."};
constexpr FooterRow kIntelligenceReady{"Continue", false, "Continues to the final onboarding step",
                                       "Your polish provider is ready."};
// Disabled until the user picks one of the two ways above; the title names the choice, not one
// of its answers.
constexpr FooterRow kDownloadRequired{"Choose Polishing", true,
                                      "Download Vantrel AI or choose built-in polishing before continuing",
                                      "Download Vantrel AI or use built-in polishing."};
// Where no tray runs, Vantrel stays in a small button instead: the note says both.
constexpr FooterRow kTryIt{"Start Dictating", false,
                           "Completes onboarding and keeps Vantrel in the system tray or its top-right button",
                           "Vantrel will stay in your system tray or its top-right button."};

// "the microphone", "the microphone and speech recognition", "a, b and c".
std::string listed(const std::vector<Requirement>& missing) {
    std::string out;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) out += i + 1 == missing.size() ? " and " : ", ";
        out += requirementName(missing[i]);
    }
    return out;
}

const FooterRow& rowFor(OnboardingStep step, bool allPermissionsGranted, IntelligenceCondition intelligence) {
    switch (step) {
        case OnboardingStep::welcome: return kWelcome;
        case OnboardingStep::permissions: return allPermissionsGranted ? kPermissionsReady : kPermissionsMissing;
        case OnboardingStep::intelligence:
            switch (intelligence) {
                case IntelligenceCondition::checking: return kChecking;
                case IntelligenceCondition::ready: return kIntelligenceReady;
                case IntelligenceCondition::downloadRequired: return kDownloadRequired;
            }
            break;
        case OnboardingStep::tryIt: return kTryIt;
    }
    return kWelcome;
}

}  // namespace

FooterModel footerModel(OnboardingStep step, const std::vector<Requirement>& missing,
                        IntelligenceCondition intelligence) {
    const FooterRow& row = rowFor(step, missing.empty(), intelligence);
    FooterModel m;
    m.title = row.title;
    m.hint = row.hint;
    m.status = row.status;
    if (&row == &kPermissionsMissing) {
        const std::string what = listed(missing) + (missing.size() == 1 ? " is" : " are") + " ready";
        m.hint += what;
        m.status += what + ".";
    }
    m.disabled = row.disabled;
    m.warning = row.warning;
    m.icon = step == OnboardingStep::tryIt ? "mic.fill" : "arrow.right";
    m.showsBack = step != OnboardingStep::welcome;
    m.backValue = stepTitle(stepFromRaw(rawValue(step) - 1).value_or(OnboardingStep::welcome));
    return m;
}

}  // namespace vantrel::ui::onboarding
