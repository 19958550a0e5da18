/*
 * Decides from facts handed in whether to offer the model download, turns those facts into a
 * string that a later run of the checks can compare, and builds the alert.
 */
#include "app/shell/AISetupPrompt.h"

#include "app/ProviderIds.h"

namespace vantrel {

AISetupPrompt::Decision AISetupPrompt::decide(bool alreadyPrompted, const Facts& facts,
                                              const std::optional<std::string>& laterSituation) {
    if (alreadyPrompted) return Decision::alreadyPrompted;
    if (facts.providerId == kRuleBasedProviderId) return Decision::builtInChosen;
    // Memory that could not be read passes this check, and so does exactly the minimum.
    if (facts.physicalMemory && *facts.physicalMemory < kMinimumMemoryBytes) return Decision::notEnoughMemory;
    if (facts.liteAvailable || facts.proAvailable) return Decision::localModelPresent;
    // Both model flags are false by here, so a kept situation matches only with the same provider
    // and "lite=0 pro=0"; an empty laterSituation equals no string.
    if (laterSituation == situation(facts)) return Decision::answeredLater;
    return Decision::askSystemModel;
}

std::string AISetupPrompt::situation(const Facts& facts) {
    return "provider=" + facts.providerId + " lite=" + (facts.liteAvailable ? "1" : "0") +
           " pro=" + (facts.proAvailable ? "1" : "0");
}

AlertDescriptor AISetupPrompt::alert(std::function<void()> setUpNow, std::function<void()> later) {
    AlertDescriptor a;
    a.title = "Download Vantrel AI";
    // Linux has no system language model to fall back on, so the message says what is true here.
    a.message = "No on-device system language model is available on this computer. Download Vantrel AI Pro once to "
                "enable private local AI polishing.";
    a.primaryButton = "Set Up Now";
    a.secondaryButton = "Later";
    a.primaryAction = AlertAction::custom(std::move(setUpNow));
    // Without a callback the "Later" button stays and its action keeps the default.
    if (later) a.secondaryAction = AlertAction::custom(std::move(later));
    return a;
}

}  // namespace vantrel
