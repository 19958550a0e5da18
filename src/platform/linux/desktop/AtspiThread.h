#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace vantrel::platform::desktop {

// The one thread everything of AT-SPI runs on: AT-SPI is not thread-safe and delivers its replies
// through a GLib main context, here a private one. The accessibility bus is greeted first (within
// kBusAnswerBound) and AT-SPI connects only to one that answered: libdbus would wait on any other,
// and abort the process after it.
//
// Every question reaches the thread through call(), which waits for the answer up to a deadline
// and never queues behind a question still running. A question that took as long as AT-SPI's own
// reply timeout (one of its calls may have met it), or ran past its deadline, has the bus greeted
// again, in the background: a bus that stopped answering is from then on treated as none, once
// said through `reportWarning`. Stopping (the
// quit) waits a moment for the thread to end, and no longer: a thread still inside a call on a
// silent bus is left to end on its own.
class AtspiThread {
public:
    // Why a call has no answer.
    enum class Unanswered {
        noBus,     // there is no accessibility bus, or it stopped answering: nothing can be read
        notReady,  // AT-SPI is still connecting
        busy,      // an earlier call is still running
        timedOut,  // the deadline passed
    };
    template <typename R>
    using Answer = std::variant<R, Unanswered>;

    static constexpr std::chrono::milliseconds kCallDeadline{1500};
    // How long one reply may take (AT-SPI's own timeout for every call it makes); a hung
    // application never holds a question longer than this per call.
    static constexpr std::chrono::milliseconds kReplyTimeout{500};
    static constexpr std::chrono::milliseconds kStopBound{500};

    // Starts the thread. `setUp` runs on it once AT-SPI is connected, `tearDown` when it stops
    // (AT-SPI objects are released on the thread that uses them). `reportWarning` hears, once and
    // from any thread, that the bus does not answer or stopped answering.
    AtspiThread(std::function<void()> setUp, std::function<void()> tearDown,
                std::function<void(const std::string&)> reportWarning);
    ~AtspiThread();
    AtspiThread(const AtspiThread&) = delete;
    AtspiThread& operator=(const AtspiThread&) = delete;

    // Runs `work` on the thread and waits for its result up to `deadline`. Blocks: never call it
    // on the main thread. `work` keeps what it captures alive on its own (it may run after the
    // caller gave up), and its AT-SPI calls each end within kReplyTimeout.
    template <typename R>
    Answer<R> call(std::function<R()> work, std::chrono::milliseconds deadline = kCallDeadline);

    // The bus did not answer at the start, or stopped answering since.
    bool busGone() const;

    struct State;

private:
    // Admits one call (nothing: admitted, and busy until `deliver` ran), else says why not.
    std::optional<Unanswered> admit();
    // Runs `work` then `deliver` on the thread, no longer busy in between.
    void post(std::function<void()> work, std::function<void()> deliver);
    // A call took as long as a reply timeout, or more: whether the bus still answers is checked.
    void noteSlowCall();

    std::shared_ptr<State> state_;
    std::thread thread_;
};

template <typename R>
AtspiThread::Answer<R> AtspiThread::call(std::function<R()> work, std::chrono::milliseconds deadline) {
    if (const auto refused = admit()) return *refused;
    auto promise = std::make_shared<std::promise<R>>();
    auto result = std::make_shared<std::optional<R>>();
    auto future = promise->get_future();
    const auto asked = std::chrono::steady_clock::now();
    post([work = std::move(work), result] { result->emplace(work()); },
         [promise, result] { promise->set_value(std::move(**result)); });
    if (future.wait_for(deadline) != std::future_status::ready) {
        noteSlowCall();
        return Unanswered::timedOut;
    }
    if (std::chrono::steady_clock::now() - asked >= kReplyTimeout) noteSlowCall();
    return future.get();
}

}  // namespace vantrel::platform::desktop
