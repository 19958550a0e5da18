#include "platform/linux/desktop/XConnection.h"

#include "platform/linux/desktop/XErrorTrap.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <future>

namespace vantrel::platform::desktop {

std::unique_ptr<XConnection> XConnection::open(const char* displayName) {
    Display* display = XErrorTrap::open(displayName);
    if (!display) return nullptr;
    return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(Display* display) : state_(std::make_shared<State>()) {
    state_->display = display;
    state_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([state = state_] { loop(state); });
    threadId_ = thread_.get_id();
}

XConnection::~XConnection() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    wake(*state_);
    if (isConnectionThread())
        thread_.detach();  // the loop ends after the current handler returns
    else if (thread_.joinable())
        thread_.join();
}

void XConnection::wake(State& state) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(state.wakeFd, &one, sizeof one);
}

bool XConnection::noteLoss(State& state) {
    if (state.lost || !XErrorTrap::lost(state.display)) return state.lost;
    std::lock_guard lock(state.mutex);
    state.lost = true;
    return true;
}

bool XConnection::serverGone(State& state) {
    if (noteLoss(state)) return true;
    // Work handed over may have waited while the socket already said the server ended (the thread
    // was not scheduled in between): reading what is there finds that before the work, which would
    // otherwise answer as if the server were still there.
    pollfd fd{ConnectionNumber(state.display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)))
        XEventsQueued(state.display, QueuedAfterReading);
    return noteLoss(state);
}

void XConnection::run(const std::function<void(Display*)>& work) {
    if (isConnectionThread()) {
        if (!state_->lost) work(state_->display);
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping || state_->lost) return;
        state_->queue.push_back([&] {
            if (!serverGone(*state_)) work(state_->display);
            done.set_value();
        });
    }
    wake(*state_);
    finished.wait();
}

bool XConnection::post(std::function<void(Display*)> work) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping || state_->lost) return false;
        // The thread holds the state for as long as it runs the queue.
        state_->queue.push_back([state = state_.get(), work = std::move(work)] {
            if (!serverGone(*state)) work(state->display);
        });
    }
    wake(*state_);
    return true;
}

void XConnection::setEventHandler(EventHandler handler) {
    run([&](Display*) { state_->handler = std::move(handler); });
}

void XConnection::runQueued(State& state) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(state.mutex);
            if (state.queue.empty()) return;
            task = std::move(state.queue.front());
            state.queue.pop_front();
        }
        task();
    }
}

void XConnection::dispatchPending(State& state) {
    while (XPending(state.display) > 0) {
        XEvent event;
        XNextEvent(state.display, &event);
        // A copy: the handler may be replaced or its owner released while it runs.
        if (auto handler = state.handler) handler(state.display, event);
        std::lock_guard lock(state.mutex);
        if (state.stopping) return;
    }
}

void XConnection::loop(std::shared_ptr<State> state) {
    pollfd fds[2] = {{state->wakeFd, POLLIN, 0}, {ConnectionNumber(state->display), POLLIN, 0}};
    for (;;) {
        runQueued(*state);
        if (!noteLoss(*state)) dispatchPending(*state);
        {
            std::lock_guard lock(state->mutex);
            if (state->stopping) break;
        }
        if (!noteLoss(*state)) {
            XFlush(state->display);
            // Flushing can read events in (Xlib over XCB does): those would never wake the poll.
            if (XEventsQueued(state->display, QueuedAlready) > 0) continue;
        }
        // A broken connection's socket reads as ready for good: then only handed work wakes it.
        if (::poll(fds, noteLoss(*state) ? 1 : 2, -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(state->wakeFd, &count, sizeof count);
        }
    }
    // Work handed over while stopping still gets its answer (it waits on it).
    runQueued(*state);
    state->handler = nullptr;
    XErrorTrap::forget(state->display);
    XCloseDisplay(state->display);
    ::close(state->wakeFd);
}

bool XConnection::waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out,
                               Clock::time_point deadline) {
    Display* display = state_->display;
    for (;;) {
        while (!noteLoss(*state_) && XPending(display) > 0) {
            XNextEvent(display, &out);
            if (match(out)) return true;
            if (auto handler = state_->handler) handler(display, out);
        }
        if (noteLoss(*state_)) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        XFlush(display);
        if (XEventsQueued(display, QueuedAlready) > 0) continue;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

}  // namespace vantrel::platform::desktop
