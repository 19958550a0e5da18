#pragma once

#include "platform/AudioEngine.h"
#include "platform/linux/audio/PulseConnection.h"

#include <atomic>
#include <functional>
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
    void setOnInputLost(std::function<void(const std::string& reason)> handler) override;

private:
    class Node;
    static void onRead(pa_stream* stream, std::size_t bytes, void* userdata);
    static void onState(pa_stream* stream, void* userdata);
    static void onMoved(pa_stream* stream, void* userdata);
    void deliver(const float* samples, std::size_t frames);
    void lose(const std::string& reason);

    std::optional<std::string> source_;
    std::shared_ptr<PulseConnection> connection_;
    std::shared_ptr<Node> node_;
    pa_stream* stream_ = nullptr;
    std::vector<float> pending_;
    bool running_ = false;
    mutable std::mutex stateMutex_;
    // Loss is watched from start to stop, on the connection's thread, without the state mutex (stop
    // holds it while it waits for that thread).
    std::atomic<bool> watching_{false};
    std::uint32_t sourceIndex_ = PA_INVALID_INDEX;
    pa_operation* sourceQuery_ = nullptr;
    std::mutex lostMutex_;
    std::function<void(const std::string&)> onLost_;
};

}  // namespace vantrel::platform::linux_audio
