#pragma once

#include "platform/AudioEngine.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform::memory {

// A capture engine whose "audio thread" is the test: deliver() runs the tap on the caller's
// thread while the engine runs.
class MemoryCaptureEngine final : public CaptureEngine {
public:
    MemoryCaptureEngine(std::optional<AudioFormat> input, std::optional<std::string> startError);

    std::shared_ptr<AudioInputNode> inputNode() override;
    void start() override;
    void stop() override;
    bool isRunning() const override;
    void setOnInputLost(std::function<void(const std::string& reason)> handler) override;

    // The device goes away: the engine stops delivering and says so.
    void loseInput(const std::string& reason);
    // Runs the tap with the buffer when the engine runs; false when nothing took it.
    bool deliver(const AudioBufferRef& buffer);
    std::uint32_t tapBufferSize() const;
    std::optional<AudioFormat> tapFormat() const;

private:
    class Node;
    std::shared_ptr<Node> node_;
    std::optional<std::string> startError_;
    std::atomic<bool> running_{false};
    mutable std::mutex tapMutex_;
    std::function<void(const std::string&)> onLost_;
};

// Audio input and files for tests. Files are real files on disk (so that names, sizes, dates
// and deletion behave) in a simple private format of this class: a header with the settings,
// then the samples as 32-bit floats.
class MemoryAudioEngine final : public AudioEngine {
public:
    std::shared_ptr<CaptureEngine> makeCaptureEngine() override;
    std::unique_ptr<AudioFile> createFile(const std::filesystem::path& url, const AudioFileSettings& settings) override;
    std::unique_ptr<AudioFile> openFile(const std::filesystem::path& url) override;

    // The hardware input of engines made from now on; nothing means no input node at all.
    void setInputFormat(std::optional<AudioFormat> format);
    // Engines made from now on fail to start with this message.
    void setStartError(std::optional<std::string> message);
    // Creating files fails with this message from now on.
    void setCreateError(std::optional<std::string> message);
    // Files created from now on fail every write with this message.
    void setWriteError(std::optional<std::string> message);

    std::vector<std::shared_ptr<MemoryCaptureEngine>> engines() const;
    std::shared_ptr<MemoryCaptureEngine> lastEngine() const;

    // Test helpers: a file of mono samples at `sampleRate`, and the samples of a file.
    static void writeSamples(const std::filesystem::path& url, const std::vector<float>& samples, double sampleRate,
                             AudioFileSettings settings = {});
    static std::vector<float> readSamples(const std::filesystem::path& url);
    // A buffer of mono samples.
    static AudioBufferRef buffer(const std::vector<float>& samples, double sampleRate);

private:
    mutable std::mutex mutex_;
    std::optional<AudioFormat> inputFormat_ = AudioFormat{16000, 1};
    std::optional<std::string> startError_;
    std::optional<std::string> writeError_;
    std::optional<std::string> createError_;
    std::vector<std::shared_ptr<MemoryCaptureEngine>> engines_;
};

}  // namespace vantrel::platform::memory
