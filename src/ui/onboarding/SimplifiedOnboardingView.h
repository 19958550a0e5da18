#pragma once

#include <QWidget>

namespace vantrel::ui {

// The first-run onboarding flow. Its pages (permissions, the shortcut, the AI setup) come with
// the onboarding feature; until then it is an empty view.
class SimplifiedOnboardingView : public QWidget {
public:
    explicit SimplifiedOnboardingView(QWidget* parent = nullptr);
};

}  // namespace vantrel::ui
