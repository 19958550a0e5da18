#pragma once

#include "platform/AudioEngine.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::platform::linux_audio {

// A sound file standing in for the microphone (VANTREL_AUDIO_INPUT_FILE): played at its real
// pace, downmixed to the tap's one channel, then silence until the engine stops. Lets the whole
// dictation road run on machines without a microphone.
class FileCaptureEngine final : public CaptureEngine {
public:
    explicit FileCaptureEngine(std::filesystem::path file);
    ~FileCaptureEngine() override;

    std::shared_ptr<AudioInputNode> inputNode() override;
    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }

private:
    class Node;
    void run();

    std::filesystem::path file_;
    std::shared_ptr<Node> node_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::mutex controlMutex_;
};

}  // namespace vantrel::platform::linux_audio
