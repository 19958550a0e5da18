/*
 * Opens a PulseAudio context on a threaded main loop and turns the library's asynchronous calls
 * into blocking ones. A caller takes the loop lock, starts an operation and sleeps in wait(),
 * which gives up the lock until a callback on the event thread signals. connect() follows the
 * context state this way, and sourceFormat() its server queries. Neither may run on the event
 * thread, which would then wait for itself.
 */
#include "platform/linux/audio/PulseConnection.h"

namespace vantrel::platform::linux_audio {
namespace {

// Signals at every state change, not just at READY, so that connect() also wakes to see a failure.
void onContextState(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

std::shared_ptr<PulseConnection> PulseConnection::connect(const std::string& clientName) {
    std::shared_ptr<PulseConnection> c(new PulseConnection());
    c->loop_ = pa_threaded_mainloop_new();
    if (!c->loop_) throw AudioPlatformError("Cannot create the PulseAudio event loop");
    c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), clientName.c_str());
    if (!c->context_) throw AudioPlatformError("Cannot create a PulseAudio context");
    pa_context_set_state_callback(c->context_, onContextState, c->loop_);
    if (pa_threaded_mainloop_start(c->loop_) < 0) throw AudioPlatformError("Cannot start the PulseAudio event loop");

    // Declared after c, so a throw below releases the lock before the destructor of c takes it and
    // stops the loop.
    Lock lock(*c);
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        throw AudioPlatformError(std::string("Cannot connect to PulseAudio: ") + pa_strerror(pa_context_errno(c->context_)));
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->context_);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state))
            throw AudioPlatformError(std::string("Cannot connect to PulseAudio: ") +
                                     pa_strerror(pa_context_errno(c->context_)));
        c->wait();
    }
    return c;
}

PulseConnection::~PulseConnection() {
    if (context_) {
        if (loop_) pa_threaded_mainloop_lock(loop_);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        if (loop_) pa_threaded_mainloop_unlock(loop_);
    }
    if (loop_) {
        // The loop must be stopped unlocked: stopping joins the event thread, which may still need
        // the lock to finish.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
}

// Takes over the caller's reference and accepts null, which PulseAudio returns when a request
// cannot be started. The state is checked again after each wake, since a signal may belong to
// something else.
void PulseConnection::await(pa_operation* operation) {
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) wait();
    pa_operation_unref(operation);
}

std::optional<AudioFormat> PulseConnection::sourceFormat(const std::optional<std::string>& source) {
    struct Query {
        PulseConnection* connection;
        std::string sourceName;
        std::optional<AudioFormat> format;
    } query{this, source.value_or(""), std::nullopt};

    Lock lock(*this);
    if (query.sourceName.empty()) await(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* q = static_cast<Query*>(userdata);
            if (info && info->default_source_name) q->sourceName = info->default_source_name;
            q->connection->signal();
        },
        &query));
    if (query.sourceName.empty()) return std::nullopt;
    await(pa_context_get_source_info_by_name(
        context_, query.sourceName.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
            auto* q = static_cast<Query*>(userdata);
            // The list callback comes once more with eol set and no info, so only a real entry may
            // fill the format.
            if (info && eol == 0) q->format = AudioFormat{static_cast<double>(info->sample_spec.rate),
                                                          info->sample_spec.channels};
            q->connection->signal();
        },
        &query));
    return query.format;
}

}  // namespace vantrel::platform::linux_audio
