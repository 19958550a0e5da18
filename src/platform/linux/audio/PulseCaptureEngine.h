#pragma once

#include "platform/AudioEngine.h"
#include "platform/linux/audio/PulseConnection.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform::linux_audio {

// Captures the default PulseAudio source. The server downmixes to the one channel the tap asks
// for, at the source's own rate; buffers of exactly the tap size are delivered on the
// connection's event thread.
class PulseCaptureEngine final : public CaptureEngine {
public:
    // The default source unless a source is named. Absent node when the server cannot be reached.
    explicit PulseCaptureEngine(std::optional<std::string> source = std::nullopt);
    ~PulseCaptureEngine() override;

    std::shared_ptr<AudioInputNode> inputNode() override;
    void start() override;
    void stop() override;
    bool isRunning() const override;

private:
    class Node;
    static void onRead(pa_stream* stream, std::size_t bytes, void* userdata);
    void deliver(const float* samples, std::size_t frames);

    std::optional<std::string> source_;
    std::shared_ptr<PulseConnection> connection_;
    std::shared_ptr<Node> node_;
    pa_stream* stream_ = nullptr;
    std::vector<float> pending_;
    bool running_ = false;
    mutable std::mutex stateMutex_;
};

}  // namespace vantrel::platform::linux_audio
