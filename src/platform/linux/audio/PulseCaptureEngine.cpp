#include "platform/linux/audio/PulseCaptureEngine.h"
#include "platform/linux/audio/TapInputNode.h"

namespace vantrel::platform::linux_audio {

class PulseCaptureEngine::Node final : public TapInputNode {
public:
    using TapInputNode::TapInputNode;
};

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
        std::lock_guard lock(node_->mutex);
        format = node_->tapFormat;
        frames = node_->tapSize;
    }
    if (!(format.sampleRate > 0) || format.channelCount == 0) format = {node_->outputFormat().sampleRate, 1};

    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(format.sampleRate),
                              static_cast<std::uint8_t>(format.channelCount)};
    stream_ = pa_stream_new(connection_->context(), "Vantrel recording", &sampleFormat, nullptr);
    if (!stream_) throw AudioPlatformError(std::string("Cannot create the recording stream: ") +
                                           pa_strerror(pa_context_errno(connection_->context())));
    pa_stream_set_read_callback(stream_, &PulseCaptureEngine::onRead, this);
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* userdata) { static_cast<PulseConnection*>(userdata)->signal(); },
        connection_.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(frames * sizeof(float) * format.channelCount);
    if (pa_stream_connect_record(stream_, source_ ? source_->c_str() : nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        const std::string error = pa_strerror(pa_context_errno(connection_->context()));
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw AudioPlatformError("Cannot start recording: " + error);
    }
    for (;;) {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        if (s == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(s)) {
            const std::string error = pa_strerror(pa_context_errno(connection_->context()));
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_unref(stream_);
            stream_ = nullptr;
            throw AudioPlatformError("Cannot start recording: " + error);
        }
        connection_->wait();
    }
    pending_.clear();
    running_ = true;
}

void PulseCaptureEngine::stop() {
    std::lock_guard state(stateMutex_);
    if (!stream_ || !connection_) {
        running_ = false;
        return;
    }
    // Callbacks run under the connection's lock: once the stream is disconnected under it, no
    // tap can run any more.
    PulseConnection::Lock lock(*connection_);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    running_ = false;
}

bool PulseCaptureEngine::isRunning() const {
    std::lock_guard state(stateMutex_);
    return running_;
}

void PulseCaptureEngine::onRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseCaptureEngine*>(userdata);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        const std::size_t count = bytes / sizeof(float);
        if (data)
            self->deliver(static_cast<const float*>(data), count);
        else
            self->deliver(nullptr, count);  // a hole in the stream: silence
        pa_stream_drop(stream);
    }
}

void PulseCaptureEngine::deliver(const float* samples, std::size_t count) {
    AudioTapBlock tap;
    std::uint32_t frames = 1024;
    AudioFormat format;
    {
        std::lock_guard lock(node_->mutex);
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
    while (pending_.size() - offset >= chunk) {
        auto buffer = AudioPCMBuffer::make(format, frames);
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < channels; ++c) buffer.channels[c][f] = pending_[offset + f * channels + c];
        buffer.frameLength = frames;
        offset += chunk;
        tap(std::make_shared<const AudioPCMBuffer>(std::move(buffer)));
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace vantrel::platform::linux_audio
