/*
 * Plays both halves of an audio platform for tests: capture engines whose buffers the test hands
 * in, and audio files kept on disk as a header followed by interleaved floats. An engine takes its
 * input format and start error from MemoryAudioEngine when it is made, and a new file takes its
 * write error the same way, so later setter calls do not reach objects already handed out. A
 * buffer given to deliver() goes to the tap installed on the engine's input node, provided start()
 * came first. Failures, scripted or real, surface as AudioPlatformError.
 */
#include "platform/memory/MemoryAudioEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::platform::memory {
namespace {

constexpr char kMagic[4] = {'V', 'M', 'A', 'F'};

#pragma pack(push, 1)
// Packed to 32 bytes, so the first sample sits at byte 32; seekTo() and openFile() both derive
// offsets from this size. Fields are stored in the host's byte order. The depth, float, endian and
// interleaving fields only record what was asked for: the samples are interleaved 32-bit floats
// whatever these say.
struct Header {
    char magic[4];
    std::uint32_t container;
    std::uint32_t formatID;
    double sampleRate;
    std::uint32_t channels;
    std::uint32_t bitDepth;
    std::uint8_t isFloat;
    std::uint8_t isBigEndian;
    std::uint8_t isNonInterleaved;
    std::uint8_t reserved;
};
#pragma pack(pop)

// The reason comes from errno as it stands at the moment of the call.
AudioPlatformError systemError(const std::string& what, const std::filesystem::path& url) {
    return AudioPlatformError(what + " " + url.string() + ": " + std::strerror(errno));
}

// Owns the open stream and closes it on destruction. Reading moves position_, while writing
// appends at length_ and leaves position_ alone. Both seek before touching the stream, which C
// also requires when switching between reading and writing.
class MemoryAudioFile final : public AudioFile {
public:
    MemoryAudioFile(std::filesystem::path url, std::FILE* file, AudioFileSettings settings, std::int64_t length,
                    std::optional<std::string> writeError)
        : url_(std::move(url)), file_(file), settings_(settings), length_(length), writeError_(std::move(writeError)) {}
    ~MemoryAudioFile() override { std::fclose(file_); }

    const std::filesystem::path& url() const override { return url_; }
    AudioFileSettings fileSettings() const override { return settings_; }
    AudioFormat processingFormat() const override { return {settings_.sampleRate, settings_.numberOfChannels}; }
    std::int64_t length() const override { return length_; }
    std::int64_t framePosition() const override { return position_; }
    // With 100 frames, -5 becomes 0 and 250 becomes 100, the end, where a read yields no frames.
    void setFramePosition(std::int64_t frame) override { position_ = std::clamp<std::int64_t>(frame, 0, length_); }

    void read(AudioPCMBuffer& buffer, std::uint32_t frames) override {
        const std::uint32_t channels = settings_.numberOfChannels;
        if (buffer.channels.size() < channels) throw AudioPlatformError("Buffer has too few channels");
        const auto available = static_cast<std::uint32_t>(std::max<std::int64_t>(0, length_ - position_));
        // The smallest limit wins: at frame 90 of 100, asking for 64 with room for 32 gives 10. At
        // the end n is 0, which sets frameLength to 0 and does not throw.
        const std::uint32_t n = std::min({frames, available, buffer.frameCapacity});
        std::vector<float> interleaved(static_cast<std::size_t>(n) * channels);
        seekTo(position_);
        if (n > 0 && std::fread(interleaved.data(), sizeof(float), interleaved.size(), file_) != interleaved.size())
            throw systemError("Cannot read", url_);
        // Splits frames into one array per channel: in stereo, frame 3 of channel 1 comes from
        // index 3 * 2 + 1 = 7. Channels of the buffer beyond the file's are left untouched.
        for (std::uint32_t f = 0; f < n; ++f)
            for (std::uint32_t c = 0; c < channels; ++c) buffer.channels[c][f] = interleaved[f * channels + c];
        buffer.frameLength = n;
        // Moves only after a complete read, so a read that threw can be repeated from the same
        // frame.
        position_ += n;
    }

    void write(const AudioPCMBuffer& buffer) override {
        if (writeError_) throw AudioPlatformError(*writeError_);
        const std::uint32_t channels = settings_.numberOfChannels;
        std::vector<float> interleaved(static_cast<std::size_t>(buffer.frameLength) * channels, 0.0f);
        // A buffer with fewer channels than the file repeats its last one: mono into stereo fills
        // both sides. A buffer with no channels writes silence, and surplus channels are dropped.
        for (std::uint32_t f = 0; f < buffer.frameLength; ++f)
            for (std::uint32_t c = 0; c < channels; ++c)
                interleaved[f * channels + c] =
                    buffer.channels.empty() ? 0.0f : buffer.channels[std::min<std::size_t>(c, buffer.channels.size() - 1)][f];
        seekTo(length_);
        if (std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file_) != interleaved.size())
            throw systemError("Cannot write", url_);
        // Pushes the samples out of the stream's buffer, so a size check or a second openFile() of
        // the path can see them while this file is still open.
        std::fflush(file_);
        length_ += buffer.frameLength;
    }

private:
    void seekTo(std::int64_t frame) {
        // Frame 10 of a stereo file is at 32 + 10 * 2 * 4 = byte 112.
        const long offset = static_cast<long>(sizeof(Header) + frame * settings_.numberOfChannels * sizeof(float));
        if (std::fseek(file_, offset, SEEK_SET) != 0) throw systemError("Cannot seek", url_);
    }

    std::filesystem::path url_;
    std::FILE* file_;
    AudioFileSettings settings_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    std::optional<std::string> writeError_;
};


}  // namespace

// The tap fields are public because the engine reads them directly, and they are to be touched
// only with `mutex` held. format_ never changes after construction, so it needs no lock.
class MemoryCaptureEngine::Node final : public AudioInputNode {
public:
    explicit Node(AudioFormat format) : format_(format) {}
    AudioFormat outputFormat() const override { return format_; }
    void installTap(std::uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) override {
        std::lock_guard lock(mutex);
        tapSize = bufferSize;
        tapFormat = format;
        tap = std::move(block);
    }

    std::mutex mutex;
    std::uint32_t tapSize = 0;
    std::optional<AudioFormat> tapFormat;
    AudioTapBlock tap;

private:
    AudioFormat format_;
};

// Without an input format there is no node: inputNode() is null, deliver() returns false and the
// tap queries answer 0 or nothing.
MemoryCaptureEngine::MemoryCaptureEngine(std::optional<AudioFormat> input, std::optional<std::string> startError)
    : node_(input ? std::make_shared<Node>(*input) : nullptr), startError_(std::move(startError)) {}

std::shared_ptr<AudioInputNode> MemoryCaptureEngine::inputNode() { return node_; }

void MemoryCaptureEngine::start() {
    if (startError_) throw AudioPlatformError(*startError_);
    running_ = true;
}

void MemoryCaptureEngine::stop() {
    // Waits for a tap in progress, like the real engine's synchronous stop.
    std::lock_guard lock(tapMutex_);
    running_ = false;
}

bool MemoryCaptureEngine::isRunning() const { return running_; }

void MemoryCaptureEngine::setOnInputLost(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(tapMutex_);
    onLost_ = std::move(handler);
}

// Does nothing unless the engine runs, and then the handler stays set for a later loss. Otherwise
// the handler is taken out as it is used, so it fires once per setOnInputLost().
void MemoryCaptureEngine::loseInput(const std::string& reason) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(tapMutex_);
        if (!running_) return;
        running_ = false;
        handler = std::exchange(onLost_, nullptr);
    }
    // Called after tapMutex_ is released, so the handler may itself call stop() or
    // setOnInputLost(), which take that lock.
    if (handler) handler(reason);
}

// Holds tapMutex_ for the whole tap, which is what makes stop() wait for it. The mutex is not
// recursive, so a tap must not call stop(), loseInput(), setOnInputLost() or deliver() on its own
// engine.
bool MemoryCaptureEngine::deliver(const AudioBufferRef& buffer) {
    std::lock_guard lock(tapMutex_);
    if (!running_ || !node_) return false;
    AudioTapBlock tap;
    {
        std::lock_guard nodeLock(node_->mutex);
        // Copied so that the node's lock is free while the tap runs; the tap may then install
        // another one, which takes effect from the next buffer.
        tap = node_->tap;
    }
    if (!tap) return false;
    tap(buffer);
    return true;
}

std::uint32_t MemoryCaptureEngine::tapBufferSize() const {
    if (!node_) return 0;
    std::lock_guard lock(node_->mutex);
    return node_->tapSize;
}

std::optional<AudioFormat> MemoryCaptureEngine::tapFormat() const {
    if (!node_) return std::nullopt;
    std::lock_guard lock(node_->mutex);
    return node_->tapFormat;
}

std::shared_ptr<CaptureEngine> MemoryAudioEngine::makeCaptureEngine() {
    std::lock_guard lock(mutex_);
    auto engine = std::make_shared<MemoryCaptureEngine>(inputFormat_, startError_);
    // Keeps the engine alive as long as this object, so a test can still inspect it after the code
    // under test let go.
    engines_.push_back(engine);
    return engine;
}

std::unique_ptr<AudioFile> MemoryAudioEngine::createFile(const std::filesystem::path& url,
                                                         const AudioFileSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        if (createError_) throw AudioPlatformError(*createError_);
    }
    // Checked before the open, so rejected settings leave no file behind. The negated comparison
    // also refuses a NaN rate.
    if (!(settings.sampleRate > 0) || settings.numberOfChannels == 0)
        throw AudioPlatformError("Invalid file settings for " + url.string());
    // O_EXCL makes an existing path an error instead of overwriting it.
    const int fd = ::open(url.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw systemError("Cannot create", url);
    // From here the stream owns the descriptor, so later failures close the stream and not fd.
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        throw systemError("Cannot open", url);
    }
    Header header{};
    std::memcpy(header.magic, kMagic, 4);
    header.container = static_cast<std::uint32_t>(settings.container);
    header.formatID = settings.formatID;
    header.sampleRate = settings.sampleRate;
    header.channels = settings.numberOfChannels;
    header.bitDepth = settings.bitDepth;
    header.isFloat = settings.isFloat;
    header.isBigEndian = settings.isBigEndian;
    header.isNonInterleaved = settings.isNonInterleaved;
    if (std::fwrite(&header, sizeof header, 1, file) != 1) {
        std::fclose(file);
        throw systemError("Cannot write", url);
    }
    std::fflush(file);
    std::optional<std::string> writeError;
    {
        std::lock_guard lock(mutex_);
        writeError = writeError_;
    }
    return std::make_unique<MemoryAudioFile>(url, file, settings, 0, writeError);
}

std::unique_ptr<AudioFile> MemoryAudioEngine::openFile(const std::filesystem::path& url) {
    std::FILE* file = std::fopen(url.c_str(), "rb");
    if (!file) throw systemError("Cannot open", url);
    Header header{};
    // Refuses files shorter than the header or with another tag. A zero channel count must stop
    // here because the frame count below divides by it.
    if (std::fread(&header, sizeof header, 1, file) != 1 || std::memcmp(header.magic, kMagic, 4) != 0 ||
        header.channels == 0) {
        std::fclose(file);
        throw AudioPlatformError("Not an audio file: " + url.string());
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    AudioFileSettings settings;
    settings.container = static_cast<AudioContainer>(header.container);
    settings.formatID = header.formatID;
    settings.sampleRate = header.sampleRate;
    settings.numberOfChannels = header.channels;
    settings.bitDepth = header.bitDepth;
    settings.isFloat = header.isFloat;
    settings.isBigEndian = header.isBigEndian;
    settings.isNonInterleaved = header.isNonInterleaved;
    // A stereo file of 112 bytes holds (112 - 32) / 8 = 10 frames; a trailing partial frame is
    // rounded away.
    const auto frames = static_cast<std::int64_t>((size - static_cast<long>(sizeof header)) /
                                                  static_cast<long>(sizeof(float) * header.channels));
    return std::make_unique<MemoryAudioFile>(url, file, settings, frames, std::nullopt);
}

void MemoryAudioEngine::setInputFormat(std::optional<AudioFormat> format) {
    std::lock_guard lock(mutex_);
    inputFormat_ = format;
}

void MemoryAudioEngine::setStartError(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(message);
}

void MemoryAudioEngine::setCreateError(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    createError_ = std::move(message);
}

void MemoryAudioEngine::setWriteError(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    writeError_ = std::move(message);
}

// Returns a copy of the list, so the caller can walk it while more engines are made.
std::vector<std::shared_ptr<MemoryCaptureEngine>> MemoryAudioEngine::engines() const {
    std::lock_guard lock(mutex_);
    return engines_;
}

std::shared_ptr<MemoryCaptureEngine> MemoryAudioEngine::lastEngine() const {
    std::lock_guard lock(mutex_);
    return engines_.empty() ? nullptr : engines_.back();
}

// Uses an engine of its own, so errors scripted on the test's engine do not apply. The path must
// not exist yet, and the rate and single channel replace those in `settings`.
void MemoryAudioEngine::writeSamples(const std::filesystem::path& url, const std::vector<float>& samples,
                                     double sampleRate, AudioFileSettings settings) {
    settings.sampleRate = sampleRate;
    settings.numberOfChannels = 1;
    MemoryAudioEngine engine;
    auto file = engine.createFile(url, settings);
    file->write(*buffer(samples, sampleRate));
}

// Reads the whole file in one go and returns its first channel only.
std::vector<float> MemoryAudioEngine::readSamples(const std::filesystem::path& url) {
    MemoryAudioEngine engine;
    auto file = engine.openFile(url);
    auto out = AudioPCMBuffer::make(file->processingFormat(), static_cast<std::uint32_t>(file->length()));
    file->read(out, out.frameCapacity);
    return out.channels.empty() ? std::vector<float>{} : out.channels.front();
}

AudioBufferRef MemoryAudioEngine::buffer(const std::vector<float>& samples, double sampleRate) {
    auto b = AudioPCMBuffer::make({sampleRate, 1}, static_cast<std::uint32_t>(samples.size()));
    b.channels[0] = samples;
    b.frameLength = static_cast<std::uint32_t>(samples.size());
    return std::make_shared<const AudioPCMBuffer>(std::move(b));
}

}  // namespace vantrel::platform::memory
