#pragma once

#include "platform/DispatchQueue.h"
#include "platform/SpeechRecognizer.h"
#include "platform/linux/audio/PocketSphinxDecoderPool.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vantrel::platform::linux_audio {

// Counts the recognition threads still running, so that the recognizer can wait for them when
// it goes away.
struct RecognitionThreads {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
};

// One recognition on a thread of its own: audio is decoded as it arrives, results go to the
// handler through the handler queue. After cancel() only the cancellation error is delivered.
class PocketSphinxTask final : public SpeechRecognitionTask, public std::enable_shared_from_this<PocketSphinxTask> {
public:
    // Partial results come at most this often (seconds of audio).
    static constexpr double partialInterval = 0.25;

    PocketSphinxTask(std::shared_ptr<PocketSphinxDecoderPool> pool, std::shared_ptr<RecognitionThreads> threads,
                     RecognitionHandler handler, std::shared_ptr<DispatchQueue> handlerQueue);

    void start(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request);
    void start(SpeechURLRecognitionRequest request);
    void cancel() override;
    bool isCancelled() const override { return cancelled_; }

private:
    void runBuffer(const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request);
    void runFile(const SpeechURLRecognitionRequest& request);
    void spawn(std::function<void()> body);
    void post(std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionError> error);
    void finish(const Transcription& transcription);
    void fail(int code, const std::string& message);

    std::shared_ptr<PocketSphinxDecoderPool> pool_;
    std::shared_ptr<RecognitionThreads> threads_;
    RecognitionHandler handler_;
    std::shared_ptr<DispatchQueue> handlerQueue_;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> bufferRequest_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace vantrel::platform::linux_audio
