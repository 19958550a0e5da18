#pragma once

#include "app/DesktopPermissions.h"
#include "platform/DispatchQueue.h"

#include <functional>
#include <memory>

namespace vantrel {

// Keeps a view's idea of what the desktop grants true while the view is on screen: a sound server
// that stops, a microphone unplugged, the accessibility switch turned off elsewhere. It reads again
// every few seconds, on a queue of its own (the read opens a connection to the sound server and
// asks the session bus, either of which may hang), and tells the view on the main loop only when
// something changed. At most one read runs at a time; one that never returns stops the reading
// rather than piling more up. Main thread only.
class DesktopPermissionsWatch {
public:
    static constexpr double kInterval = 2.0;  // seconds: well within what a user waits for

    using Read = std::function<DesktopPermissions()>;
    using Changed = std::function<void(const DesktopPermissions&)>;

    // Reads every `interval` seconds while running. `reader` runs the reads; none: one is made on
    // the platform's queues at the first read.
    DesktopPermissionsWatch(Read read, Changed changed, double interval = kInterval,
                            platform::DispatchQueueRef reader = nullptr);
    ~DesktopPermissionsWatch();
    DesktopPermissionsWatch(const DesktopPermissionsWatch&) = delete;
    DesktopPermissionsWatch& operator=(const DesktopPermissionsWatch&) = delete;

    // Reads every interval from now on; `shown` is what the view shows now, so only a change from
    // it is told. Starting a watch that runs only updates `shown`.
    void start(const DesktopPermissions& shown);
    // Reads once more now, without waiting for the interval (the view came on screen, the user
    // changed something), unless a read is under way already. Only while running.
    void readNow();
    // No read starts after this, and none under way is told.
    void stop();
    bool running() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vantrel
