#pragma once

#include "ui/onboarding/model/OnboardingRows.h"
#include "ui/onboarding/model/OnboardingStep.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui::onboarding {

// The footer's primary button and status line for one state of the flow.
struct FooterModel {
    std::string_view title;
    std::string hint;
    std::string status;
    std::string_view icon;  // "mic.fill" on the last step, "arrow.right" before
    bool disabled = false;
    bool warning = false;  // the status line is a warning: drawn in the warning colour
    bool showsBack = false;
    std::string_view backValue;  // the previous step's title

    static constexpr double kDisabledOpacity = 0.45;
};

// Only the shown step's own conditions count: the requirements still missing on the permissions
// step, the intelligence condition on the intelligence step.
FooterModel footerModel(OnboardingStep step, const std::vector<Requirement>& missing,
                        IntelligenceCondition intelligence);

}  // namespace vantrel::ui::onboarding
