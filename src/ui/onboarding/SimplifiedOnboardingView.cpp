#include "ui/onboarding/SimplifiedOnboardingView.h"

namespace vantrel::ui {

SimplifiedOnboardingView::SimplifiedOnboardingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SimplifiedOnboardingView"));
}

}  // namespace vantrel::ui
