#pragma once

#include "app/AlertDescriptor.h"
#include "app/Uuid.h"
#include "app/shell/AISetupPrompt.h"
#include "app/shell/RewritePaletteRequest.h"
#include "app/shell/ShellWindowFactory.h"
#include "app/shell/StartupDiagnostics.h"
#include "dictation/SelectedText.h"
#include "platform/DispatchQueue.h"
#include "platform/HotKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {
class UpdateController;
}

namespace vantrel {

class AppState;
class ShortcutService;

// The application delegate: owns every window, panel and controller of the application and runs
// the launch, activation and termination. All of it runs on the main thread. It builds no
// service: the composition root hands it every one through Services.
class VantrelAppDelegate {
public:
    // What the delegate calls. Each is given by the composition root; an empty one is skipped, so
    // tests inject only what they watch.
    struct Services {
        AppState* appState = nullptr;
        std::shared_ptr<ShortcutService> shortcuts;

        // The dictation session's entry points (main thread).
        std::function<void()> startDictation;
        std::function<void()> stopDictation;
        std::function<void()> cancelDictation;
        std::function<bool()> isDictating;
        // The rewrite or cancel shortcut's key is down (or up again): nothing is pasted meanwhile.
        std::function<void(bool down)> otherShortcutHeld;
        // At quit, first: ends the dictation under way and closes its panels while the toolkit
        // runs; with the display gone, touches no window.
        std::function<void(bool displayGone)> endDictation;
        // At quit, once the dictation gave back what it took: what Vantrel holds on the clipboard
        // (the user's content put back, a text left there for them) goes to the desktop's
        // clipboard manager, so it outlives the process.
        std::function<void()> keepClipboard;
        // At quit, after it: history entries still waiting in memory get a last try at their file.
        std::function<void()> keepWaitingHistory;

        // Recognition: the authorization request (completes on any thread) and the pre-warm
        // (blocking for the recognizer's load; run off the main thread). `settled` (may be empty)
        // runs once on any thread when the recognizer is warm, could not be warmed, or will not be.
        std::function<void(std::function<void(bool authorized)>)> requestSpeechAuthorization;
        std::function<void(std::function<void()> settled)> preWarmRecognizer;
        // Starts reading the English sources spoken edits use, beside whatever runs; returns at once.
        std::function<void()> readEnglishSources;
        // Recordings a quit came to before any of their words was recognised: into History now.
        // On the main thread.
        std::function<void()> transcribeUntranscribedRecordings;

        // Local model. The status is computed from flags and files, never on the model's queue.
        std::function<void()> publishLocalModelStatus;
        std::function<void()> warmUpLocalModel;  // blocks while loading: run on a worker
        // At quit: frees the model; a load still under way is dropped when it ends, none starts.
        std::function<void()> unloadLocalModel;
        std::function<void()> stopLocalServer;
        std::function<bool()> systemModelAvailable;  // may ask the system: run on a worker
        std::function<AISetupPrompt::Facts()> setupPromptFacts;

        // Audio: the sweep of recordings an earlier run left, and the shutdown at quit.
        std::function<void()> sweepLeftoverRecordings;
        std::function<void()> shutdownAudio;

        // Rewrite: the front application, its selection (read off the main thread; completes on
        // the main queue), the last delivered text, and the palette itself.
        std::function<void(std::function<void(SelectedText)>)> readSelectedText;
        std::function<std::optional<platform::RunningApplication>()> frontApplication;
        std::function<std::string()> lastPolishedText;
        std::function<void(const RewritePaletteRequest&)> openRewritePalette;
    };

    // The menu-bar controller (status item and popover) is made at launch with these actions; the
    // delegate keeps what it returns for the life of the process.
    struct StatusAreaActions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> openHistory;
        std::function<void()> openUpdates;
        std::function<void()> openShortcutSettings;
    };
    using StatusAreaFactory = std::function<std::shared_ptr<void>(StatusAreaActions)>;

    struct Dependencies {
        std::shared_ptr<ShellWindowFactory> windows;
        // Empty: a plain status item that opens the main window.
        StatusAreaFactory statusArea;
        // Installs the process's platform services; empty when the caller installed them.
        std::function<void()> installPlatform;
        // What the start-up diagnostics report on; empty skips them.
        std::shared_ptr<StartupProbe> startupProbe;
        Services services;
        // This application's own id, to tell when it is the front application.
        std::string ownApplicationId = std::string(platform::kVantrelBundleIdentifier);
    };

    static constexpr double kLocalModelWarmUpDelay = 5.0;  // seconds after launch
    static constexpr double kSetupPromptDelay = 0.5;
    static const platform::WindowDescriptor& mainWindowDescriptor();
    static const platform::WindowDescriptor& onboardingWindowDescriptor();

    explicit VantrelAppDelegate(Dependencies dependencies);
    ~VantrelAppDelegate();

    // The delegate of this process, as other parts reach it; null when there is none (tests,
    // command-line tools), in which case they skip their window step.
    static VantrelAppDelegate* current();
    static void setCurrent(VantrelAppDelegate* delegate);

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // With `displayGone` (the X display went away), nothing touches a window or the clipboard.
    void applicationWillTerminate(bool displayGone = false);
    // Closing the last window never quits: the application keeps running in the status area.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    bool applicationSupportsSecureRestorableState() const { return true; }
    // Forgets the main or onboarding window as it closes; other windows are ignored.
    void windowWillClose(const platform::WindowRef& window);

    // Creates the main window on first use, then sweeps orphan panels, fronts it and activates.
    void showMainWindow();
    // The main window on Settings -> Shortcuts: where a held shortcut is replaced.
    void showShortcutSettings();
    void showOnboardingWindow();
    // Another launch of Vantrel asked for it: the window the user would expect comes to the front
    // (onboarding while it is not finished, else the main window), even with every window closed.
    void reopen();

    void wireShortcutCallbacks();
    void showRewritePalette();
    void checkForUpdates();
    void promptForAISetup();
    void checkAccessibilityOnLaunch();
    void logPasswordFieldRecognition();

    // Owned windows and controllers. The floating panels (overlay, preview, palette) are their
    // features' own (ui/panels, ui/rewrite), not the delegate's.
    std::shared_ptr<void> menuBarController;
    // The plain status item used when no menu-bar controller is installed.
    std::shared_ptr<platform::StatusItem> statusItem;
    platform::WindowRef onboardingWindow;
    platform::WindowRef mainWindow;
    bool didPromptForVantrelAISetup = false;
    std::shared_ptr<platform::UpdateController> updaterController;

private:
    void watchClose(const platform::WindowRef& window);
    void registerShortcuts();
    // The alert about the shortcuts held now; nothing when Vantrel holds them all.
    std::optional<AlertDescriptor> heldShortcutNotice();
    void observeNotifications();
    void followDictationForCancelShortcut();
    void stopFollowingDictation();
    void armCancelWhileDictateHeld(bool armed);
    static bool cancelShortcutWanted(const std::string& status);
    void presentSetupPrompt(const AISetupPrompt::Facts& facts);

    Dependencies deps_;
    Services& services_;
    platform::DispatchQueueRef diagnosticsQueue_;
    platform::DispatchQueueRef workQueue_;   // speech authorization, recognizer pre-warm, prompts
    platform::DispatchQueueRef modelQueue_;  // system-model check, local-model warm-up
    platform::CancellableRef localModelWarmUp_;
    std::vector<platform::ObserverRegistration> observers_;
    std::optional<std::uint64_t> statusObserver_;
    bool cancelArmed_ = false;
    bool launchPreWarmPending_ = false;  // until the first activation
    platform::HotKeyRegistrationRef heldCancel_;
    // The launch's alert about a held shortcut until it is answered: withdrawn once every
    // shortcut works, said anew when what is held changes.
    std::optional<Uuid> heldShortcutAlert_;
    static constexpr int kTerminationSteps = 7;
    int terminationStep_ = 0;  // the next step of the termination
    bool displayGone_ = false;
    // Work carried over to later turns of the loop checks this first.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel
