#include "platform/linux/desktop/AtspiThread.h"

#include "platform/linux/desktop/AccessibilityBusProbe.h"

#include <atspi/atspi.h>

#include <mutex>
#include <utility>

namespace vantrel::platform::desktop {
namespace {

constexpr const char* kNoAnswer =
    "The accessibility bus does not answer: focused fields cannot be read, and every field is treated as an "
    "ordinary one";
constexpr const char* kStoppedAnswering =
    "The accessibility bus stopped answering: focused fields cannot be read any more, and every field is treated as "
    "an ordinary one";

}  // namespace

// What the thread, the callers and a background check of the bus share; it lives as long as the
// longest of them.
struct AtspiThread::State {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::atomic<bool> ready{false};
    std::atomic<bool> gone{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> checking{false};
    // The bus AT-SPI connected to, as greeted at the start; set before `ready`.
    std::optional<std::string> address;
    std::promise<void> ended;

    std::mutex reportMutex;
    std::function<void(const std::string&)> reportWarning;  // emptied when the owner stops

    ~State() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
    // Said once; nothing after the owner stopped (the log may be gone by then).
    void busGone(const char* warning) {
        {
            std::lock_guard lock(reportMutex);
            if (auto report = std::exchange(reportWarning, nullptr)) report(warning);
        }
        gone = true;
    }
};

AtspiThread::AtspiThread(std::function<void()> setUp, std::function<void()> tearDown,
                         std::function<void(const std::string&)> reportWarning)
    : state_(std::make_shared<State>()) {
    state_->reportWarning = std::move(reportWarning);
    // Connecting can take a few hundred milliseconds (the bus may have to be launched): the launch
    // does not wait for it. Until it is ready, callers hear notReady.
    thread_ = std::thread([state = state_, setUp = std::move(setUp), tearDown = std::move(tearDown)] {
        g_main_context_push_thread_default(state->context);
        // The address may name a bus that is gone (its daemon ended; the root window's AT_SPI_BUS
        // left there by another session on a shared display), one that never speaks, or one that
        // greets and then never answers: AT-SPI would abort the process or wait on it forever. The
        // bus is greeted first, and AT-SPI then asked for its connection.
        const auto address = accessibilityBusAddress();
        if ((address && askBus(*address, kBusAnswerBound) == BusAnswer::none) || !atspi_get_a11y_bus()) {
            state->busGone(kNoAnswer);
        } else {
            state->address = address;
            atspi_set_main_context(state->context);
            const bool initialised = atspi_init() >= 0;
            // atspi_init hooks the accessibility bus into the process's default main context
            // whatever it was told, and AT-SPI's event handlers make nested calls that deadlock
            // inside libdbus when they run on a thread that is already dispatching (Qt's loop).
            // Its events belong to this thread; the application also keeps Qt off the GLib
            // default context (QT_NO_GLIB).
            if (DBusConnection* bus = atspi_get_a11y_bus())
                atspi_dbus_connection_setup_with_g_main(bus, state->context);
            // A hung application must not hold a question up: one call may take kReplyTimeout at
            // most (the longer allowance is for applications that are still starting).
            atspi_set_timeout(static_cast<int>(kReplyTimeout.count()), 3000);
            if (initialised) {
                setUp();
                state->ready = true;
                g_main_loop_run(state->loop);
                tearDown();
            }
        }
        g_main_context_pop_thread_default(state->context);
        state->ended.set_value();
    });
}

AtspiThread::~AtspiThread() {
    {
        std::lock_guard lock(state_->reportMutex);
        state_->reportWarning = nullptr;
    }
    g_main_context_invoke(
        state_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    // A thread inside a call to a bus that went silent would hold the quit for as long as the call
    // takes; it ends on its own, with what it uses (the state is shared with it).
    if (state_->ended.get_future().wait_for(kStopBound) == std::future_status::ready)
        thread_.join();
    else
        thread_.detach();
}

bool AtspiThread::busGone() const { return state_->gone; }

std::optional<AtspiThread::Unanswered> AtspiThread::admit() {
    if (state_->gone) return Unanswered::noBus;
    if (!state_->ready) return Unanswered::notReady;
    if (state_->busy.exchange(true)) return Unanswered::busy;
    return std::nullopt;
}

void AtspiThread::post(std::function<void()> work, std::function<void()> deliver) {
    struct Job {
        std::function<void()> work, deliver;
        std::shared_ptr<State> state;
    };
    g_main_context_invoke_full(
        state_->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            job->work();
            job->state->busy = false;  // before the answer: the asker may ask again at once
            job->deliver();
            return G_SOURCE_REMOVE;
        },
        new Job{std::move(work), std::move(deliver), state_}, [](gpointer data) { delete static_cast<Job*>(data); });
}

void AtspiThread::noteSlowCall() {
    if (!state_->address || state_->gone || state_->checking.exchange(true)) return;
    // Greeted on a socket of its own, beside the thread, which may still be waiting on the bus.
    std::thread([state = state_] {
        if (askBus(*state->address, kBusAnswerBound) == BusAnswer::none) state->busGone(kStoppedAnswering);
        state->checking = false;
    }).detach();
}

}  // namespace vantrel::platform::desktop
