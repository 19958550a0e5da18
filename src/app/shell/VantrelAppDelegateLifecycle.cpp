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
        workQueue_->async([preWarm = services_.preWarmRecognizer] { preWarm(); });
    }
}

void VantrelAppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    if (services_.endDictation) services_.endDictation();
    if (services_.keepClipboard) services_.keepClipboard();
    if (services_.keepWaitingHistory) services_.keepWaitingHistory();
    stopFollowingDictation();
    if (localModelWarmUp_) localModelWarmUp_->cancel();
    if (services_.shortcuts) services_.shortcuts->unregisterAll();
    Logger::info("Unregistered all global shortcuts", Logger::Category::shortcut);
    if (services_.shutdownAudio) services_.shutdownAudio();
    if (services_.stopLocalServer) services_.stopLocalServer();
    if (services_.unloadLocalModel) services_.unloadLocalModel();
    Logger::log("Vantrel terminated");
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
