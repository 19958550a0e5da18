#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::platform::desktop {

// One X connection served by its own thread: Xlib is used only there, events are read there as
// soon as they arrive (so selection requests are answered while the main thread is busy), and
// other threads hand it work through run(). Once the connection breaks (the X server went away)
// work handed over is not run: run() returns at once, and call() gives its result's default. What
// the server sent before the work is read first, so work handed over after the server ended never
// runs, even where the thread had not yet been woken by the end.
class XConnection {
public:
    using Clock = std::chrono::steady_clock;
    using EventHandler = std::function<void(Display*, XEvent&)>;

    // Nothing when the display cannot be opened.
    static std::unique_ptr<XConnection> open(const char* displayName = nullptr);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Runs the work on the connection's thread and waits for it (inline when already there), unless
    // the connection is ending or broke.
    void run(const std::function<void(Display*)>& work);
    template <typename Fn>
    auto call(Fn&& fn) -> decltype(fn(static_cast<Display*>(nullptr))) {
        using R = decltype(fn(static_cast<Display*>(nullptr)));
        if constexpr (std::is_void_v<R>) {
            run(std::forward<Fn>(fn));
        } else {
            R result{};
            run([&](Display* d) { result = fn(d); });
            return result;
        }
    }

    // Hands the work to the connection's thread without waiting for it; false when the connection
    // is ending or broke, and the work is dropped.
    bool post(std::function<void(Display*)> work);

    // Receives every event no waiter took; runs on the connection's thread.
    void setEventHandler(EventHandler handler);
    // On the connection's thread: reads events (handing the others to the handler) until one
    // matches, the deadline passes or the connection breaks.
    bool waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out, Clock::time_point deadline);
    bool isConnectionThread() const { return std::this_thread::get_id() == threadId_; }

private:
    // Shared with the thread, which closes the display when it ends: the connection may be released
    // from inside one of its own event handlers.
    struct State {
        Display* display = nullptr;
        int wakeFd = -1;
        std::mutex mutex;
        std::deque<std::function<void()>> queue;
        EventHandler handler;
        bool stopping = false;
        bool lost = false;  // set on the connection's thread
    };
    explicit XConnection(Display* display);
    static void loop(std::shared_ptr<State> state);
    static void dispatchPending(State& state);
    static void runQueued(State& state);
    static void wake(State& state);
    // On the connection's thread, after Xlib calls: notes a broken connection.
    static bool noteLoss(State& state);
    // On the connection's thread, before work handed over runs: whether the server is gone, by
    // what the connection has received so far.
    static bool serverGone(State& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace vantrel::platform::desktop
