#pragma once

#include "platform/AudioEngine.h"

#include <pulse/pulseaudio.h>

#include <memory>
#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// A connection to the PulseAudio server with its own event thread. Stream callbacks run on that
// thread with the connection's lock held; every other use of the context or a stream takes the
// lock (Lock below).
class PulseConnection {
public:
    // Connects to the server PulseAudio's own rules name (PULSE_SERVER, the session's server).
    // Throws AudioPlatformError when there is no server.
    static std::shared_ptr<PulseConnection> connect(const std::string& clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* mainloop() const { return loop_; }
    // With the lock held: waits for the event thread's next signal.
    void wait() { pa_threaded_mainloop_wait(loop_); }
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }
    // With the lock held: runs the operation to its end.
    void await(pa_operation* operation);
    bool isInEventThread() const { return pa_threaded_mainloop_in_thread(loop_) != 0; }

    // The rate and channel count of the named source, or of the default one; nothing when there
    // is no such source.
    std::optional<AudioFormat> sourceFormat(const std::optional<std::string>& source = std::nullopt);

private:
    PulseConnection() = default;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace vantrel::platform::linux_audio
