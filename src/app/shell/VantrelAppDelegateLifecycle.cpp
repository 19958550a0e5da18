// Activation, termination and the manual update check of the application delegate.
#include "app/shell/VantrelAppDelegate.h"

#include "app/Logger.h"
#include "dictation/ShortcutService.h"
#include "platform/Platform.h"
#include "platform/UpdateController.h"

namespace vantrel {

using platform::Platform;

void VantrelAppDelegate::applicationDidBecomeActive() {
    // The recognizer may have been released while the application was in the background. The
    // activation that the launch's own first window causes comes while the launch's pre-warm
    // is still loading the model: a second one would load it twice.
    if (launchPreWarmPending_) {
        launchPreWarmPending_ = false;
    } else if (services_.preWarmRecognizer && workQueue_) {
        workQueue_->async([preWarm = services_.preWarmRecognizer] { preWarm({}); });
    }
}

// Each step runs once. The display going away during one of them (a logout under a quit) ends
// the process from inside that step, and that end comes back here: the steps still to come then
// run without the display, and no step runs twice.
void VantrelAppDelegate::applicationWillTerminate(bool displayGone) {
    displayGone_ = displayGone_ || displayGone;
    while (terminationStep_ < kTerminationSteps) {
        switch (terminationStep_++) {
            case 0:
                if (services_.endDictation) services_.endDictation(displayGone_);
                break;
            case 1:
                // A clipboard manager takes nothing from a server that is gone.
                if (services_.keepClipboard && !displayGone_) services_.keepClipboard();
                break;
            case 2:
                if (services_.keepWaitingHistory) services_.keepWaitingHistory();
                break;
            case 3:
                stopFollowingDictation();
                if (localModelWarmUp_) localModelWarmUp_->cancel();
                if (services_.shortcuts) services_.shortcuts->unregisterAll();
                Logger::info("Unregistered all global shortcuts", Logger::Category::shortcut);
                break;
            case 4:
                if (services_.shutdownAudio) services_.shutdownAudio();
                break;
            case 5:
                if (services_.stopLocalServer) services_.stopLocalServer();
                break;
            case 6:
                if (services_.unloadLocalModel) services_.unloadLocalModel();
                Logger::log("Vantrel terminated");
                break;
        }
    }
}

void VantrelAppDelegate::checkForUpdates() {
    Logger::info(std::string("checkForUpdates() called, updaterController=") + (updaterController ? "true" : "false"),
                 Logger::Category::settings);
    if (updaterController) {
        // The answer is an alert, which the main window shows: bring it forward for it.
        showMainWindow();
        updaterController->checkForUpdates();
        return;
    }
    Logger::error("UpdaterController is nil — the update controller is not initialized", Logger::Category::settings);
}

}  // namespace vantrel
