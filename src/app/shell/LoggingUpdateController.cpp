/*
 * Answers an update request by telling the user how this copy gets its updates; nothing is
 * downloaded or compared. checkForUpdates reads the executable's path and version from the system
 * information, originOf sorts the path into one of three origins, and notice words the alert for
 * it. The origin goes to the log as well, before the alert is presented.
 */
#include "app/shell/LoggingUpdateController.h"

#include "app/AlertPresenter.h"
#include "app/Logger.h"
#include "app/shell/StartupDiagnostics.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"

namespace vantrel {

namespace {

// Folders the distribution's packages (and the software stores' bundles) install into; a copy under
// /usr/local, /opt or ~/.local was put there by hand.
constexpr std::string_view kPackagedPrefixes[] = {"/usr/bin/", "/usr/lib/", "/usr/libexec/", "/usr/games/", "/app/", "/snap/"};

// The switch names every origin; the empty result after it is there for a value outside the
// enumeration.
constexpr std::string_view originName(LoggingUpdateController::Origin origin) {
    switch (origin) {
        case LoggingUpdateController::Origin::packageManager: return "package manager";
        case LoggingUpdateController::Origin::installedByHand: return "installed by hand";
        case LoggingUpdateController::Origin::buildFolder: return "build folder";
    }
    return "";
}

}  // namespace

LoggingUpdateController::Origin LoggingUpdateController::originOf(const std::filesystem::path& executable) {
    const std::string path = executable.generic_string();
    // The prefixes end in a slash, so "/usr/bin/vantrel" matches and "/usr/binaries/vantrel" does
    // not. They are tried before isInstalledLocation, so a packaged path is settled whatever that
    // would answer. "/usr/local/bin/vantrel" matches none of them and goes on to the next test.
    for (const auto prefix : kPackagedPrefixes)
        if (path.rfind(prefix, 0) == 0) return Origin::packageManager;
    if (StartupDiagnostics::isInstalledLocation(path)) return Origin::installedByHand;
    return Origin::buildFolder;
}

void LoggingUpdateController::checkForUpdates() {
    const auto& info = platform::Platform::systemInfo();
    const auto executable = info.executablePath();
    const auto origin = originOf(executable);
    Logger::info("Update check requested; this copy is updated through its " + std::string(originName(origin)) +
                     " (" + executable.string() + ")",
                 Logger::Category::settings);
    AlertPresenter::shared().present(notice(info.bundleVersion(), origin, executable));
}

AlertDescriptor LoggingUpdateController::notice(const std::string& version, Origin origin,
                                                const std::filesystem::path& executable) {
    AlertDescriptor a;
    a.kind = AlertDescriptor::Kind::information;
    a.title = "Check for Updates";
    // An empty version reads "This is Vantrel (version unknown). ".
    const std::string running = "This is Vantrel " + (version.empty() ? std::string("(version unknown)") : version) + ". ";
    // Each origin sets the whole message, so a new one needs its own case here or the alert would
    // have no message. The folder shown is the executable's parent: "/opt/vantrel/vantrel" gives
    // "/opt/vantrel".
    switch (origin) {
        case Origin::packageManager:
            a.message = running + "It was installed by your distribution's package manager: newer versions arrive "
                                  "through it or your software updater, like the rest of your system.";
            break;
        case Origin::installedByHand:
            a.message = running + "It was installed by hand into " + executable.parent_path().string() +
                        ": to update it, install the newer version the same way.";
            break;
        case Origin::buildFolder:
            a.message = running + "It runs from a build folder (" + executable.parent_path().string() +
                        "): to update it, bring its source tree up to date and build it again.";
            break;
    }
    a.primaryButton = "OK";
    return a;
}

}  // namespace vantrel
