#pragma once

#include "app/shell/PreviewPanel.h"
#include "app/shell/ShellWindowFactory.h"
#include "app/shell/StartupDiagnostics.h"
#include "platform/DispatchQueue.h"
#include "platform/WindowSystem.h"

#include <functional>
#include <memory>

namespace vantrel::platform {
class UpdateController;
}

namespace vantrel {

// The application delegate: owns every window, panel and controller of the application and runs
// the launch. All of it runs on the main thread.
class VantrelAppDelegate {
public:
    struct Dependencies {
        std::shared_ptr<ShellWindowFactory> windows;
        // Installs the process's platform services; empty when the caller installed them.
        std::function<void()> installPlatform;
        // What the start-up diagnostics report on; empty skips them.
        std::shared_ptr<StartupProbe> startupProbe;
    };

    static constexpr const char* kOnboardingCompleteKey = "isOnboardingComplete";
    static const platform::WindowDescriptor& mainWindowDescriptor();
    static const platform::WindowDescriptor& onboardingWindowDescriptor();

    explicit VantrelAppDelegate(Dependencies dependencies);

    // The delegate of this process, as other parts reach it; null when there is none (tests,
    // command-line tools), in which case they skip their window step.
    static VantrelAppDelegate* current();
    static void setCurrent(VantrelAppDelegate* delegate);

    void applicationDidFinishLaunching();
    // Closing the last window never quits: the application keeps running in the status area.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    bool applicationSupportsSecureRestorableState() const { return true; }
    // Forgets the main or onboarding window as it closes; other windows are ignored.
    void windowWillClose(const platform::WindowRef& window);

    // Creates the main window on first use, then sweeps orphan panels, fronts it and activates.
    void showMainWindow();
    void showOnboardingWindow();
    // Resolves a waiting preview popup as discarded, once.
    void dismissPreviewPopup();

    // Owned windows, panels and controllers. Panels are created by their features on first use.
    platform::WindowRef overlayWindow;
    std::shared_ptr<PreviewPanel> previewPopupWindow;
    platform::WindowRef rewritePaletteWindow;
    // Stands in for the menu-bar controller until it exists; that controller takes the item over.
    std::shared_ptr<platform::StatusItem> statusItem;
    platform::WindowRef onboardingWindow;
    platform::WindowRef mainWindow;
    bool didPromptForVantrelAISetup = false;
    std::shared_ptr<platform::UpdateController> updaterController;

private:
    void watchClose(const platform::WindowRef& window);

    Dependencies deps_;
    platform::DispatchQueueRef diagnosticsQueue_;
};

}  // namespace vantrel
