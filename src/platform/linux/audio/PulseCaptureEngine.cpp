/*
 * Records from a PulseAudio source and hands the audio to the input node's tap in buffers of the
 * size the tap asked for. start() opens a stream in the tap's format and waits until the server
 * has it ready; from then on the server's callbacks drive everything, onRead() passing samples to
 * deliver(), onState() and onMoved() reporting a lost input through lose(). stateMutex_ is taken
 * before the connection's lock, and the callbacks, which run under the latter, do not take
 * stateMutex_. pending_, stream_ and sourceIndex_ are touched by callbacks under the connection's
 * lock.
 */
#include "platform/linux/audio/PulseCaptureEngine.h"
#include "platform/linux/audio/TapInputNode.h"

namespace vantrel::platform::linux_audio {

class PulseCaptureEngine::Node final : public TapInputNode {
public:
    using TapInputNode::TapInputNode;
};

// Without a server both connection_ and node_ stay null: construction succeeds, inputNode()
// returns null and start() throws.
PulseCaptureEngine::PulseCaptureEngine(std::optional<std::string> source) : source_(std::move(source)) {
    try {
        connection_ = PulseConnection::connect("Vantrel");
    } catch (const AudioPlatformError&) {
        return;  // no server: no input node
    }
    // A server without a source still has an input node, one that reports no usable format.
    node_ = std::make_shared<Node>(connection_->sourceFormat(source_).value_or(AudioFormat{0, 0}));
}

PulseCaptureEngine::~PulseCaptureEngine() { stop(); }

std::shared_ptr<AudioInputNode> PulseCaptureEngine::inputNode() { return node_; }

void PulseCaptureEngine::start() {
    std::lock_guard state(stateMutex_);
    if (running_) return;
    if (!connection_ || !node_) throw AudioPlatformError("No PulseAudio server");
    AudioFormat format;
    std::uint32_t frames = 1024;
    {
        // Copied under the node's mutex, which is released before the connection is locked:
        // deliver() takes this mutex while the connection's lock is held, so nesting them the
        // other way round could deadlock.
        std::lock_guard lock(node_->mutex);
        format = node_->tapFormat;
        frames = node_->tapSize;
    }
    // A tap that named no usable format gets the node's sample rate in mono.
    if (!(format.sampleRate > 0) || format.channelCount == 0) format = {node_->outputFormat().sampleRate, 1};

    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(format.sampleRate),
                              static_cast<std::uint8_t>(format.channelCount)};
    stream_ = pa_stream_new(connection_->context(), "Vantrel recording", &sampleFormat, nullptr);
    if (!stream_) throw AudioPlatformError(std::string("Cannot create the recording stream: ") +
                                           pa_strerror(pa_context_errno(connection_->context())));
    pa_stream_set_read_callback(stream_, &PulseCaptureEngine::onRead, this);
    pa_stream_set_state_callback(stream_, &PulseCaptureEngine::onState, this);
    pa_stream_set_moved_callback(stream_, &PulseCaptureEngine::onMoved, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // The fragment is one tap buffer in bytes: 1024 frames of 2 channels are 1024 * 4 * 2 = 8192.
    // It is a request to the server, so deliver() still copes with pieces of other sizes.
    attr.fragsize = static_cast<std::uint32_t>(frames * sizeof(float) * format.channelCount);
    if (pa_stream_connect_record(stream_, source_ ? source_->c_str() : nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        const std::string error = pa_strerror(pa_context_errno(connection_->context()));
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw AudioPlatformError("Cannot start recording: " + error);
    }
    // wait() lets go of the connection's lock until onState() signals. The state is read again
    // after every wake-up, since a signal need not mean that the stream is ready.
    for (;;) {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        if (s == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(s)) {
            const std::string error = pa_strerror(pa_context_errno(connection_->context()));
            // The callbacks carry `this`, so they are detached before the stream is given up.
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_moved_callback(stream_, nullptr, nullptr);
            pa_stream_unref(stream_);
            stream_ = nullptr;
            throw AudioPlatformError("Cannot start recording: " + error);
        }
        connection_->wait();
    }
    // Samples left over from an earlier recording, less than one tap buffer, must not open this
    // one.
    pending_.clear();
    sourceIndex_ = pa_stream_get_device_index(stream_);
    running_ = true;
    // Watching starts only now: a stream that fails while connecting is reported by the exception
    // above and not through the lost-input handler as well.
    watching_ = true;
}

void PulseCaptureEngine::stop() {
    std::lock_guard state(stateMutex_);
    // Cleared first, so that ending the stream on purpose is not reported as a lost input.
    watching_ = false;
    if (!stream_ || !connection_) {
        running_ = false;
        return;
    }
    // Callbacks run under the connection's lock: once the stream is disconnected under it, no
    // tap can run any more.
    PulseConnection::Lock lock(*connection_);
    // The query's callback holds `this`; cancelled, it can no longer run after the engine is gone.
    if (sourceQuery_) {
        pa_operation_cancel(sourceQuery_);
        pa_operation_unref(sourceQuery_);
        sourceQuery_ = nullptr;
    }
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    running_ = false;
}

bool PulseCaptureEngine::isRunning() const {
    std::lock_guard state(stateMutex_);
    return running_;
}

void PulseCaptureEngine::setOnInputLost(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(lostMutex_);
    onLost_ = std::move(handler);
}

// Reports a loss once per start(): the exchange stops a second report when the stream fails after
// its device vanished. The handler is copied out and called without lostMutex_, so it may replace
// itself, but it still runs inside a PulseAudio callback. running_ stays true, so stop() has to
// come before a new start().
void PulseCaptureEngine::lose(const std::string& reason) {
    if (!watching_.exchange(false)) return;
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(lostMutex_);
        handler = onLost_;
    }
    if (handler) handler(reason);
}

void PulseCaptureEngine::onState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseCaptureEngine*>(userdata);
    self->connection_->signal();  // start() waits for the stream to be ready
    if (self->watching_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        self->lose(std::string("the sound server ended the recording stream (") +
                   pa_strerror(pa_context_errno(self->connection_->context())) + ")");
}

// The server moves a recording to another source when its own goes away (an unplugged headset):
// the new one is not the microphone the user speaks into. A move made by the user, with the old
// source still there, is followed instead.
void PulseCaptureEngine::onMoved(pa_stream*, void* userdata) {
    auto* self = static_cast<PulseCaptureEngine*>(userdata);
    if (!self->watching_ || self->sourceIndex_ == PA_INVALID_INDEX) return;
    if (self->sourceQuery_) pa_operation_unref(self->sourceQuery_);
    // Asks whether the source recorded from until now still exists. Say it was 3 and the stream
    // now sits on 5: if 3 is found, the move is accepted and sourceIndex_ becomes 5, so the next
    // move asks about 5; if the query fails, the input counts as removed.
    self->sourceQuery_ = pa_context_get_source_info_by_index(
        self->connection_->context(), self->sourceIndex_,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* engine = static_cast<PulseCaptureEngine*>(data);
            // A source that is found arrives first as an entry with eol 0, and a positive eol
            // closes the list; a negative one means failure. Only the last two decide.
            if (info || eol == 0) return;
            if (eol < 0)
                engine->lose("the input device was removed");
            else if (engine->stream_)
                engine->sourceIndex_ = pa_stream_get_device_index(engine->stream_);
        },
        self);
}

void PulseCaptureEngine::onRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseCaptureEngine*>(userdata);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes means there is nothing to read, and nothing to drop either. A null pointer
        // with a length is a gap, which does have to be dropped.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // Counts single samples over all channels: 8192 bytes are 2048 samples, or 1024 stereo
        // frames.
        const std::size_t count = bytes / sizeof(float);
        if (data)
            self->deliver(static_cast<const float*>(data), count);
        else
            self->deliver(nullptr, count);  // a hole in the stream: silence
        // Dropped only after deliver() has copied the samples, because data points into the
        // stream's own buffer.
        pa_stream_drop(stream);
    }
}

void PulseCaptureEngine::deliver(const float* samples, std::size_t count) {
    AudioTapBlock tap;
    std::uint32_t frames = 1024;
    AudioFormat format;
    {
        std::lock_guard lock(node_->mutex);
        // Tap and sizes are copied so that the tap runs without the node's mutex and may itself
        // change the tap.
        tap = node_->tap;
        frames = node_->tapSize;
        format = node_->tapFormat;
    }
    if (!tap || frames == 0) return;
    if (samples)
        pending_.insert(pending_.end(), samples, samples + count);
    else
        pending_.insert(pending_.end(), count, 0.0f);
    const std::size_t channels = std::max<std::uint32_t>(1, format.channelCount);
    const std::size_t chunk = static_cast<std::size_t>(frames) * channels;
    std::size_t offset = 0;
    // Cuts whole tap buffers and leaves the rest for the next read: with 1024 stereo frames a
    // chunk is 2048 samples, so 5000 pending ones give two buffers and leave 904.
    while (pending_.size() - offset >= chunk) {
        auto buffer = AudioPCMBuffer::make(format, frames);
        // PulseAudio interleaves the channels, the buffer keeps them apart: in stereo, frame 3 of
        // channel 1 is sample 3 * 2 + 1 = 7 of the chunk.
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < channels; ++c) buffer.channels[c][f] = pending_[offset + f * channels + c];
        buffer.frameLength = frames;
        offset += chunk;
        tap(std::make_shared<const AudioPCMBuffer>(std::move(buffer)));
    }
    // Erased once after the loop, so the remainder is moved to the front a single time however
    // many buffers went out.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace vantrel::platform::linux_audio
