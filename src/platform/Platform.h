#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Permissions.h"
#include "platform/SystemInfo.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

#include <memory>
#include <mutex>

namespace vantrel::platform {

// The services the process runs on. The application installs the Linux set at start; tests install
// the in-memory set. Services are shared pointers so a reader keeps its copy alive even if a test
// swaps the set. Later features add their services here.
struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<DispatchQueueFactory> queues;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<Paths> paths;
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<SystemInfo> systemInfo;
    std::shared_ptr<Permissions> permissions;
};

class Platform {
public:
    // Installs a complete set; any missing member is an error the caller sees at once.
    static void install(Services services);
    static Services current();

    static Clock& clock() { return *current().clock; }
    static MainQueue& mainQueue() { return *current().mainQueue; }
    static UserDefaults& defaults() { return *current().defaults; }
    static Paths& paths() { return *current().paths; }
    static SystemLog& systemLog() { return *current().systemLog; }
    static SystemInfo& systemInfo() { return *current().systemInfo; }
    static Permissions& permissions() { return *current().permissions; }
    static DispatchQueueRef makeSerialQueue(const std::string& label) {
        return current().queues->makeSerialQueue(label);
    }
    static NotificationCenter& notifications() { return NotificationCenter::defaultCenter(); }
};

}  // namespace vantrel::platform
