#pragma once

#include "app/shell/ShellWindowFactory.h"

#include <memory>

namespace vantrel::platform {
class QtWindowSystem;
}

namespace vantrel::ui {

// The application delegate's two windows as Qt widgets: a standard window hosting a new
// MainContentView or SimplifiedOnboardingView, adopted by the window system.
class ShellWindows final : public ShellWindowFactory {
public:
    explicit ShellWindows(std::shared_ptr<platform::QtWindowSystem> windowSystem);

    platform::WindowRef makeMainWindow(const platform::WindowDescriptor& descriptor) override;
    platform::WindowRef makeOnboardingWindow(const platform::WindowDescriptor& descriptor) override;

private:
    std::shared_ptr<platform::QtWindowSystem> windowSystem_;
};

}  // namespace vantrel::ui
