#pragma once

#include "platform/Platform.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryServices.h"
#include "platform/memory/MemoryUserDefaults.h"

#include <memory>

namespace vantrel::platform::memory {

// The deterministic service set of tests, installed as the process's platform on construction.
// Keep one per test (a fixture member); the concrete objects are exposed for driving and asserting.
struct MemoryPlatform {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>(clock);
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<TempPaths> paths = std::make_shared<TempPaths>();
    std::shared_ptr<CapturingSystemLog> log = std::make_shared<CapturingSystemLog>();
    std::shared_ptr<FixedSystemInfo> info = std::make_shared<FixedSystemInfo>();
    std::shared_ptr<SettablePermissions> permissions = std::make_shared<SettablePermissions>();

    MemoryPlatform() { install(); }
    // Work the test left waiting never runs: what it holds goes with the test.
    ~MemoryPlatform() { loop->discardPending(); }
    MemoryPlatform(const MemoryPlatform&) = delete;
    MemoryPlatform& operator=(const MemoryPlatform&) = delete;
    void install() {
        Services s;
        s.clock = clock;
        s.mainQueue = loop;
        s.queues = loop;
        s.defaults = defaults;
        s.paths = paths;
        s.systemLog = log;
        s.systemInfo = info;
        s.permissions = permissions;
        Platform::install(std::move(s));
    }
};

}  // namespace vantrel::platform::memory
