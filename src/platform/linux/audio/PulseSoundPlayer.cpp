/*
 * Decodes a short sound file fully into interleaved float samples and plays it through a
 * PulseAudio playback stream. makePlayer() decodes and hands the samples to a player, which
 * fetches the shared connection when it is first prepared or played. play() opens a new stream,
 * and from then on the server's requests pull the samples through onWrite() on the event thread.
 * The stream and its position are touched under the connection's lock; volume and playing state
 * are atomics because they are read without it.
 */
#include "platform/linux/audio/PulseSoundPlayer.h"

#include "platform/linux/audio/SndAudioFile.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace vantrel::platform::linux_audio {
namespace {

class PulseAudioPlayer final : public AudioPlayer, public std::enable_shared_from_this<PulseAudioPlayer> {
public:
    PulseAudioPlayer(std::weak_ptr<PulseSoundPlayer> owner, std::vector<float> samples, AudioFormat format)
        : owner_(std::move(owner)), samples_(std::move(samples)), format_(format) {}
    ~PulseAudioPlayer() override { stop(); }

    bool prepareToPlay() override { return connection() != nullptr; }
    // Sets where the next play() begins; a sound already running is not moved. At 48000 Hz, 0.5 s
    // is frame 24000, and a negative time counts as 0.
    void setCurrentTime(double seconds) override {
        startFrame_ = static_cast<std::size_t>(std::max(0.0, seconds) * format_.sampleRate);
    }
    double currentTime() const override { return static_cast<double>(startFrame_) / format_.sampleRate; }
    void setVolume(float volume) override { volume_ = std::clamp(volume, 0.0f, 1.0f); }
    float volume() const override { return volume_; }
    double duration() const override {
        return static_cast<double>(samples_.size()) / format_.channelCount / format_.sampleRate;
    }
    bool isPlaying() const override { return playing_; }

    bool play() override {
        auto c = connection();
        if (!c) return false;
        PulseConnection::Lock lock(*c);
        closeStream();  // a chime that still sounds restarts from the beginning
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(format_.sampleRate),
                                  static_cast<std::uint8_t>(format_.channelCount)};
        stream_ = pa_stream_new(c->context(), "Vantrel chime", &sampleFormat, nullptr);
        if (!stream_) return false;
        // Counted in samples, not frames: frame 24000 of a stereo sound is sample 48000. A start
        // past the end is capped there, so the first request writes nothing and goes straight to
        // the drain.
        position_ = std::min(startFrame_ * format_.channelCount, samples_.size());
        // Copied once per play(), so a volume set during playback is heard from the next play()
        // on.
        gain_ = volume_;
        pa_stream_set_write_callback(stream_, &PulseAudioPlayer::onWrite, this);
        if (pa_stream_connect_playback(stream_, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            closeStream();
            return false;
        }
        playing_ = true;
        return true;
    }

    void stop() override {
        // Reads the member instead of calling connection(), so that stopping or destroying a
        // player that never played does not open one.
        auto c = connection_;
        if (!c) return;
        PulseConnection::Lock lock(*c);
        closeStream();
    }

private:
    std::shared_ptr<PulseConnection> connection() {
        if (connection_) return connection_;
        if (auto owner = owner_.lock()) connection_ = owner->connection();
        return connection_;
    }

    // Under the connection's lock.
    void closeStream() {
        if (!stream_) return;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        playing_ = false;
    }

    static void onWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
        auto* self = static_cast<PulseAudioPlayer*>(userdata);
        const std::size_t left = self->samples_.size() - self->position_;
        // The server asks in bytes. With 1000 samples left and 8192 bytes asked for, 2048 would
        // fit but 1000 are written.
        const std::size_t count = std::min(left, bytes / sizeof(float));
        if (count > 0) {
            std::vector<float> out(self->samples_.begin() + static_cast<std::ptrdiff_t>(self->position_),
                                   self->samples_.begin() + static_cast<std::ptrdiff_t>(self->position_ + count));
            for (auto& s : out) s *= self->gain_;
            // With no free callback PulseAudio copies the data, so out may end with this block.
            pa_stream_write(stream, out.data(), count * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
            self->position_ += count;
        }
        if (self->position_ >= self->samples_.size()) {
            // Everything is queued: stop asking for more and let the server play it out.
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_operation* drain = pa_stream_drain(
                stream, [](pa_stream*, int, void* userdata) { static_cast<PulseAudioPlayer*>(userdata)->playing_ = false; },
                self);
            if (drain) pa_operation_unref(drain);
        }
    }

    std::weak_ptr<PulseSoundPlayer> owner_;
    std::shared_ptr<PulseConnection> connection_;
    std::vector<float> samples_;  // interleaved
    AudioFormat format_;
    pa_stream* stream_ = nullptr;
    std::size_t position_ = 0;
    std::size_t startFrame_ = 0;
    std::atomic<float> volume_{1.0f};
    float gain_ = 1.0f;
    std::atomic<bool> playing_{false};
};

}  // namespace

std::shared_ptr<PulseConnection> PulseSoundPlayer::connection() {
    // Held while connecting, so that simultaneous first callers share one connection. A failure is
    // not remembered; the next call tries again.
    std::lock_guard lock(mutex_);
    if (!connection_) {
        try {
            connection_ = PulseConnection::connect("Vantrel");
        } catch (const AudioPlatformError&) {
            return nullptr;
        }
    }
    return connection_;
}

std::shared_ptr<AudioPlayer> PulseSoundPlayer::makePlayer(const std::filesystem::path& file) {
    std::unique_ptr<AudioFile> source;
    try {
        source = SndAudioFile::openForReading(file);
    } catch (const AudioPlatformError&) {
        return nullptr;
    }
    const AudioFormat format = source->processingFormat();
    const auto frames = static_cast<std::uint32_t>(source->length());
    auto buffer = AudioPCMBuffer::make(format, frames);
    source->read(buffer, frames);
    // Sized by the frames actually read, which may be fewer than asked for. In stereo, frame 3 of
    // channel 1 lands at index 3 * 2 + 1 = 7.
    std::vector<float> interleaved(static_cast<std::size_t>(buffer.frameLength) * format.channelCount);
    for (std::uint32_t f = 0; f < buffer.frameLength; ++f)
        for (std::uint32_t c = 0; c < format.channelCount; ++c) interleaved[f * format.channelCount + c] = buffer.channels[c][f];
    // weak_from_this() needs this object to be held by a shared_ptr; otherwise the player finds no
    // owner and play() returns false.
    return std::make_shared<PulseAudioPlayer>(weak_from_this(), std::move(interleaved), format);
}

}  // namespace vantrel::platform::linux_audio
