/*
 * Asks the workspace to activate a window, then polls until it is active, a request is refused or
 * the limit passes. Each queued poll holds the one shared attempt, which keeps the workspace and
 * callback alive between polls.
 */
#include "dictation/WindowFocusReturn.h"

#include "platform/Platform.h"

namespace vantrel {
namespace {

using platform::Platform;

struct Attempt {
    std::shared_ptr<platform::Workspace> workspace;
    platform::WindowId window = 0;
    std::function<void(bool)> done;
    platform::MonotonicTime started;
    platform::MonotonicTime lastRequest;
};

void finish(const std::shared_ptr<Attempt>& attempt, bool active) {
    // Moving the callback out leaves the attempt without one, so this may run once per attempt;
    // callers return right after it.
    Platform::mainQueue().async([done = std::move(attempt->done), active] { done(active); });
}

void poll(std::shared_ptr<Attempt> attempt) {
    // Checked before the limit, so a window found active on a late poll still counts as success.
    if (attempt->workspace->activeWindow() == attempt->window) return finish(attempt, true);
    const auto& clock = Platform::clock();
    if (clock.secondsSince(attempt->started) >= WindowFocusReturn::kLimit.count()) return finish(attempt, false);
    // With 0.02 s polls, the first repeat comes at about the 13th, near 0.26 s.
    if (clock.secondsSince(attempt->lastRequest) >= WindowFocusReturn::kRepeatInterval.count()) {
        attempt->lastRequest = clock.now();
        if (!attempt->workspace->activateWindow(attempt->window)) return finish(attempt, false);
    }
    Platform::mainQueue().asyncAfter(WindowFocusReturn::kPollInterval, [attempt] { poll(attempt); });
}

}  // namespace

void WindowFocusReturn::returnKeyboardTo(std::shared_ptr<platform::Workspace> workspace, platform::WindowId window,
                                         std::function<void(bool)> done) {
    auto attempt = std::make_shared<Attempt>();
    attempt->workspace = std::move(workspace);
    attempt->window = window;
    attempt->done = std::move(done);
    attempt->started = attempt->lastRequest = Platform::clock().now();
    if (!attempt->workspace) return finish(attempt, false);
    if (attempt->workspace->activeWindow() == window) return finish(attempt, true);
    if (!attempt->workspace->activateWindow(window)) return finish(attempt, false);
    Platform::mainQueue().asyncAfter(kPollInterval, [attempt] { poll(attempt); });
}

}  // namespace vantrel
