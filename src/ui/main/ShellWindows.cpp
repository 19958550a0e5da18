#include "ui/main/ShellWindows.h"

#include "app/AppState.h"
#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutChange.h"
#include "dictation/ShortcutService.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/StandardWindow.h"
#include "ui/main/MainContentView.h"
#include "ui/onboarding/OnboardingProcessServices.h"
#include "ui/onboarding/SimplifiedOnboardingView.h"

namespace vantrel::ui {

ShellWindows::ShellWindows(std::shared_ptr<platform::QtWindowSystem> windowSystem, MainWindowPages pages)
    : windowSystem_(std::move(windowSystem)), pages_(std::move(pages)) {}

platform::WindowRef ShellWindows::makeMainWindow(const platform::WindowDescriptor& descriptor) {
    auto* window = new platform::StandardWindow(descriptor, "MainWindow");
    window->setContentWidget(new MainContentView(AppState::shared(), pages_));
    mainWindow_ = window;
    windowMade_ = true;
    return windowSystem_->adopt(window);
}

bool ShellWindows::onboardingShown() const { return onboardingWindow_ && onboardingWindow_->isVisible(); }

std::optional<QWidget*> ShellWindows::alertHost(const AlertDescriptor& alert) const {
    if (mainWindow_ && mainWindow_->isVisible()) return mainWindow_.data();
    if (onboardingShown()) {
        if (alert.saidByOnboarding) return std::nullopt;
        return onboardingWindow_.data();
    }
    // At launch the first window is still to come: a dialog of its own now would open behind it.
    if (!windowMade_) return std::nullopt;
    return nullptr;
}

platform::WindowRef ShellWindows::makeOnboardingWindow(const platform::WindowDescriptor& descriptor) {
    auto* window = new platform::StandardWindow(descriptor, "OnboardingWindow");
    auto services = onboarding::processOnboardingServices();
    // The try-it step records a dictation shortcut in place of one the desktop holds.
    services.recordDictationShortcut = [](const std::string& candidate) {
        const auto refusal =
            changeStoredShortcut(AppState::shared(), *ShortcutService::shared(), ShortcutService::kDictate, candidate);
        return refusalText(refusal, shortcutDisplayText(candidate));
    };
    window->setContentWidget(new SimplifiedOnboardingView(std::move(services)));
    onboardingWindow_ = window;
    windowMade_ = true;
    return windowSystem_->adopt(window);
}

}  // namespace vantrel::ui
