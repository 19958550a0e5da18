/*
 * Polls the desktop's permissions while started and reports a reading that differs from the last
 * one shown. Each timer tick on the main queue hands the read to a serial queue, and the result
 * returns to the main queue to be compared and announced. The state has no lock, so start, stop
 * and readNow belong on the main thread. Queued work holds it weakly, so a result that outlives
 * the watch is dropped.
 */
#include "app/DesktopPermissionsWatch.h"

#include "platform/Platform.h"

namespace vantrel {

struct DesktopPermissionsWatch::State : std::enable_shared_from_this<State> {
    Read read;
    Changed changed;
    double interval = kInterval;
    platform::DispatchQueueRef reader;
    platform::CancellableRef timer;
    DesktopPermissions shown;
    bool reading = false;

    void readNow() {
        // One read at a time: ticks that come during a slow read are skipped, not queued.
        if (reading) return;
        reading = true;
        if (!reader) reader = platform::Platform::makeSerialQueue("com.vantrel.permissions-watch");
        // The task holds the queue: a read that hangs past the view keeps its thread to itself
        // instead of making the view's end wait for it.
        reader->async([reader = reader, read = read, weak = weak_from_this()] {
            DesktopPermissions now = read();
            platform::Platform::mainQueue().async([weak, now] {
                if (auto self = weak.lock()) self->deliver(now);
            });
        });
    }

    void deliver(const DesktopPermissions& now) {
        // Cleared before the timer check: a result that arrives after stop() is dropped, yet a
        // later start() can still read.
        reading = false;
        if (!timer || now == shown) return;
        shown = now;
        if (changed) changed(now);
    }
};

DesktopPermissionsWatch::DesktopPermissionsWatch(Read read, Changed changed, double interval,
                                                 platform::DispatchQueueRef reader)
    : state_(std::make_shared<State>()) {
    state_->read = std::move(read);
    state_->changed = std::move(changed);
    state_->interval = interval;
    state_->reader = std::move(reader);
}

DesktopPermissionsWatch::~DesktopPermissionsWatch() { stop(); }

void DesktopPermissionsWatch::start(const DesktopPermissions& shown) {
    // Taken even while running: a second start() only replaces the values compared against and
    // keeps the timer.
    state_->shown = shown;
    if (state_->timer) return;
    state_->timer = platform::Platform::mainQueue().scheduleRepeating(platform::Duration(state_->interval),
                                                                      [weak = std::weak_ptr<State>(state_)] {
                                                                          if (auto self = weak.lock()) self->readNow();
                                                                      });
}

void DesktopPermissionsWatch::stop() {
    if (!state_->timer) return;
    state_->timer->cancel();
    state_->timer.reset();
}

void DesktopPermissionsWatch::readNow() {
    if (state_->timer) state_->readNow();
}

bool DesktopPermissionsWatch::running() const { return state_->timer != nullptr; }

}  // namespace vantrel
