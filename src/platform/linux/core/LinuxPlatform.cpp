#include "platform/linux/core/LinuxPlatform.h"

#include "platform/linux/core/JsonFileUserDefaults.h"
#include "platform/linux/core/LinuxPermissions.h"
#include "platform/linux/core/LinuxSystemInfo.h"
#include "platform/linux/core/SyslogSystemLog.h"
#include "platform/linux/core/ThreadDispatchQueue.h"
#include "platform/linux/core/XdgPaths.h"

#include <cstdio>

namespace vantrel::platform {

namespace {

// The user-defaults document, in Vantrel's folder under the configuration folder.
constexpr char kDefaultsFileName[] = "defaults.json";

}  // namespace

Services makeLinuxServices(std::shared_ptr<MainQueue> mainQueue, LinuxPlatformOptions options) {
    auto paths = std::make_shared<XdgPaths>();
    auto systemLog = std::make_shared<SyslogSystemLog>();

    const auto logDirectly = [systemLog](const std::string& message) {
        const std::string line = "[WARNING] " + message;
        systemLog->write("com.vantrel.vantrel", "general", LogType::Default, line);
        std::fprintf(stderr, "vantrel: %s\n", line.c_str());
    };
    const auto report = options.reportWarning ? options.reportWarning : logDirectly;
    // Without a home folder nothing can persist; the defaults then live in the private temporary
    // folder for this run. Said directly: the caller's logger may need the platform installed.
    std::filesystem::path defaultsFile;
    if (auto config = paths->configHome()) {
        defaultsFile = *config / kVantrelFolderName / kDefaultsFileName;
    } else {
        defaultsFile = paths->temporary() / kDefaultsFileName;
        logDirectly("No home folder: user defaults are kept in " + defaultsFile.string() + " for this run");
    }

    Services s;
    s.clock = std::make_shared<SystemClock>();
    s.mainQueue = std::move(mainQueue);
    s.queues = std::make_shared<ThreadDispatchQueueFactory>();
    s.defaults = std::make_shared<JsonFileUserDefaults>(defaultsFile, report);
    s.paths = paths;
    s.systemLog = systemLog;
    s.systemInfo = std::make_shared<LinuxSystemInfo>(options.bundleVersion);
    s.permissions = std::make_shared<LinuxPermissions>();
    return s;
}

void installLinuxPlatform(std::shared_ptr<MainQueue> mainQueue, LinuxPlatformOptions options) {
    Platform::install(makeLinuxServices(std::move(mainQueue), std::move(options)));
}

}  // namespace vantrel::platform
