#include "app/shell/LoggingUpdateController.h"

#include "app/AlertPresenter.h"
#include "app/Logger.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"

namespace vantrel {

void LoggingUpdateController::checkForUpdates() {
    Logger::info("Update check requested; updates are installed through the system's package manager",
                 Logger::Category::settings);
    AlertPresenter::shared().present(notice(platform::Platform::systemInfo().bundleVersion()));
}

AlertDescriptor LoggingUpdateController::notice(const std::string& version) {
    AlertDescriptor a;
    a.title = "Updates Come With Your Package Manager";
    a.message = "This is Vantrel " + (version.empty() ? std::string("(version unknown)") : version) +
                ". This build does not download updates itself: newer versions arrive through your "
                "distribution's package manager or software updater, like the rest of your system.";
    a.primaryButton = "OK";
    return a;
}

}  // namespace vantrel
