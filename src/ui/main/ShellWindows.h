#pragma once

#include "app/AlertDescriptor.h"
#include "app/shell/ShellWindowFactory.h"
#include "ui/main/MainContentView.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace vantrel::platform {
class QtWindowSystem;
}

namespace vantrel::ui {

// The application delegate's two windows as Qt widgets: a standard window hosting a new
// MainContentView (with these pages) or SimplifiedOnboardingView, adopted by the window system.
class ShellWindows final : public ShellWindowFactory {
public:
    explicit ShellWindows(std::shared_ptr<platform::QtWindowSystem> windowSystem, MainWindowPages pages = {});

    platform::WindowRef makeMainWindow(const platform::WindowDescriptor& descriptor) override;
    platform::WindowRef makeOnboardingWindow(const platform::WindowDescriptor& descriptor) override;

    // Where an alert goes now: the main window when it is on screen; while only the onboarding is,
    // over the onboarding (a press that failed, a file kept aside: the user is there), except what
    // the onboarding says in its own steps, which waits; not yet while the launch has not made its
    // first window; otherwise a dialog of its own.
    std::optional<QWidget*> alertHost(const AlertDescriptor& alert) const;
    // The onboarding window is on screen.
    bool onboardingShown() const;

private:
    std::shared_ptr<platform::QtWindowSystem> windowSystem_;
    MainWindowPages pages_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> onboardingWindow_;
    bool windowMade_ = false;
};

}  // namespace vantrel::ui
