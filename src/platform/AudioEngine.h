#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::platform {

// A failure of the audio platform (device, server, file). The message is the platform's own
// description and is shown to the user unchanged when it reaches an alert.
class AudioPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Linear PCM in 32-bit float, the format of tap buffers and of files' processing side.
struct AudioFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;

    bool operator==(const AudioFormat&) const = default;
    // "<1 ch, 16000 Hz, Float32>"
    std::string description() const {
        return "<" + std::to_string(channelCount) + " ch, " + std::to_string(static_cast<long long>(sampleRate)) +
               " Hz, Float32>";
    }
};

// Why no microphone records sound in `format` (a damaged header that says 1 Hz or 5000 channels:
// such a file would take a resampler hours or hold a frame bigger than memory), or "" when one
// may: telephone-band speech is the lowest rate sound is captured at (8000 Hz), and PulseAudio
// takes no more than 384000 Hz and 32 channels.
inline std::string implausibleRecordingFormat(const AudioFormat& format) {
    constexpr double kLowestRate = 8000;
    constexpr double kHighestRate = 384000;
    constexpr std::uint32_t kMostChannels = 32;
    if (!(format.sampleRate >= kLowestRate && format.sampleRate <= kHighestRate))
        return "a sample rate of " +
               (format.sampleRate > -1e15 && format.sampleRate < 1e15
                    ? std::to_string(static_cast<long long>(format.sampleRate))
                    : std::string("beyond any number")) +
               " Hz is not one a microphone records at (8000 to 384000 Hz)";
    if (format.channelCount == 0 || format.channelCount > kMostChannels)
        return std::to_string(format.channelCount) + " channels are not a recording's (1 to 32)";
    return {};
}

// Float samples, one vector per channel (non-interleaved). A buffer with no channel vectors
// stands for audio the engine could not present as float. Buffers travel as shared pointers to
// const: once delivered nobody changes them, so holding the pointer is as good as a deep copy
// and costs the audio thread no allocation.
struct AudioPCMBuffer {
    AudioFormat format;
    std::uint32_t frameCapacity = 0;
    std::uint32_t frameLength = 0;
    std::vector<std::vector<float>> channels;

    // A zero-filled buffer with room for `capacity` frames and frameLength 0.
    static AudioPCMBuffer make(const AudioFormat& format, std::uint32_t capacity) {
        AudioPCMBuffer b;
        b.format = format;
        b.frameCapacity = capacity;
        b.channels.assign(format.channelCount, std::vector<float>(capacity, 0.0f));
        return b;
    }
    bool hasFloatChannelData() const { return !channels.empty(); }
};
using AudioBufferRef = std::shared_ptr<const AudioPCMBuffer>;

// How a file stores its samples. Recordings use Core Audio Format, 'lpcm', 16-bit signed,
// little-endian, interleaved, one channel at the capture rate.
enum class AudioContainer { caf, wave };
struct AudioFileSettings {
    static constexpr std::uint32_t kLinearPCM = 0x6C70636D;  // 'lpcm'
    AudioContainer container = AudioContainer::caf;
    std::uint32_t formatID = kLinearPCM;
    double sampleRate = 0;
    std::uint32_t numberOfChannels = 1;
    std::uint32_t bitDepth = 16;
    bool isFloat = false;
    bool isBigEndian = false;
    bool isNonInterleaved = false;

    bool operator==(const AudioFileSettings&) const = default;
};

// An open audio file. Reading and writing go through the float processing format; the file
// converts to and from its stored sample format. Closing happens when the object goes.
class AudioFile {
public:
    virtual ~AudioFile() = default;
    virtual const std::filesystem::path& url() const = 0;
    virtual AudioFileSettings fileSettings() const = 0;
    virtual AudioFormat processingFormat() const = 0;
    // Length in frames.
    virtual std::int64_t length() const = 0;
    virtual std::int64_t framePosition() const = 0;
    virtual void setFramePosition(std::int64_t frame) = 0;
    // Reads up to `frames` frames into `buffer` (which must have the processing format and the
    // capacity); sets its frameLength to what was read, 0 at the end. Throws AudioPlatformError.
    virtual void read(AudioPCMBuffer& buffer, std::uint32_t frames) = 0;
    // Appends the buffer's frames. Throws AudioPlatformError.
    virtual void write(const AudioPCMBuffer& buffer) = 0;
};

// Called on the engine's audio thread with each tap buffer.
using AudioTapBlock = std::function<void(const AudioBufferRef&)>;

// The microphone side of a capture engine.
class AudioInputNode {
public:
    virtual ~AudioInputNode() = default;
    // The hardware input's own format (its channel count, its rate); sample rate 0 or no
    // channels when there is no usable input.
    virtual AudioFormat outputFormat() const = 0;
    // Delivers buffers of `bufferSize` frames in `format` (mono float at the input rate; the
    // engine downmixes) to `block` once the engine runs. One tap per node.
    virtual void installTap(std::uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) = 0;
};

// One capture pipeline. Each recording makes a new one; nothing is reused.
class CaptureEngine {
public:
    virtual ~CaptureEngine() = default;
    // Absent when the platform has no input at all.
    virtual std::shared_ptr<AudioInputNode> inputNode() = 0;
    // Throws AudioPlatformError.
    virtual void start() = 0;
    // Synchronous: when it returns, no tap block runs any more, and none will.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Called at most once per start, on any thread, when the input goes away while the engine
    // runs (the device was unplugged, the sound server dropped or moved the stream); nothing
    // recorded after that is the user's voice. Set it before start.
    virtual void setOnInputLost(std::function<void(const std::string& reason)> handler) { (void)handler; }
};

// The audio input service and the audio file access of the capture and transcription code.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual std::shared_ptr<CaptureEngine> makeCaptureEngine() = 0;
    // Creates a new file (private to the user, never replacing an existing one). Throws
    // AudioPlatformError.
    virtual std::unique_ptr<AudioFile> createFile(const std::filesystem::path& url, const AudioFileSettings& settings) = 0;
    // Opens an existing file for reading. Throws AudioPlatformError.
    virtual std::unique_ptr<AudioFile> openFile(const std::filesystem::path& url) = 0;
};

}  // namespace vantrel::platform
