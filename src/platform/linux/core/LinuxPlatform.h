#pragma once

#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <string>

namespace vantrel::platform {

struct LinuxPlatformOptions {
    std::string bundleVersion;
    // Where problems with the stored defaults are reported; the application passes its logger.
    // Without one they go to the system log and standard error.
    std::function<void(const std::string& message)> reportWarning;
};

// The real service set of this machine around the given main queue (Qt's in the application,
// an EventLoopMainQueue in command-line tools). Defaults live in
// $XDG_CONFIG_HOME/Vantrel/defaults.json.
Services makeLinuxServices(std::shared_ptr<MainQueue> mainQueue, LinuxPlatformOptions options = {});

// makeLinuxServices() installed as the process's platform.
void installLinuxPlatform(std::shared_ptr<MainQueue> mainQueue, LinuxPlatformOptions options = {});

}  // namespace vantrel::platform
