#pragma once

#include "platform/AudioEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

// An error a recognition task reports. Cancelling a task reports kCancelledCode in
// kAssistantErrorDomain; kRecoverableCode in kLocalRecognitionErrorDomain means the task goes on.
struct SpeechRecognitionError {
    static constexpr const char* kAssistantErrorDomain = "kAFAssistantErrorDomain";
    static constexpr const char* kLocalRecognitionErrorDomain = "kLSRErrorDomain";
    static constexpr int kCancelledCode = 216;
    static constexpr int kRecoverableCode = 301;

    // The recognizer's own failures: it could not run at all (its model cannot be read, the decoder
    // could not be made), or the audio file it was given could not be read.
    static constexpr const char* kRecognizerErrorDomain = "VantrelSpeechErrorDomain";
    static constexpr int kCannotRunCode = 1;
    static constexpr int kAudioUnreadableCode = 2;

    std::string domain;
    int code = 0;
    std::string message;

    bool recognizerCannotRun() const { return domain == kRecognizerErrorDomain && code == kCannotRunCode; }

    static SpeechRecognitionError cancelled() {
        return {kAssistantErrorDomain, kCancelledCode, "Recognition request was canceled"};
    }
    // "Error Domain=kAFAssistantErrorDomain Code=216 "Recognition request was canceled""
    std::string description() const {
        return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + message + "\"";
    }
};

// One recognized word with its place in the audio and the recognizer's confidence in it
// (0 in partial results, which carry no confidences).
struct TranscriptionSegment {
    std::string substring;
    double timestamp = 0;
    double duration = 0;
    float confidence = 0;
};

struct Transcription {
    std::string formattedString;
    std::vector<TranscriptionSegment> segments;
};

struct SpeechRecognitionResult {
    Transcription bestTranscription;
    bool isFinal = false;
};

// Receives each result or error of a task, on the handler queue (the main queue). Exactly one of
// the two is present.
using RecognitionHandler =
    std::function<void(const std::optional<SpeechRecognitionResult>&, const std::optional<SpeechRecognitionError>&)>;

struct RecognitionOptions {
    bool shouldReportPartialResults = true;
    bool requiresOnDeviceRecognition = true;
    std::string taskHint = "dictation";
    // Words and phrases the recognizer should favour.
    std::vector<std::string> contextualStrings;
};

// Audio handed over piece by piece while it is captured. The producer appends from the audio
// thread and ends the audio once; the recognizer consumes it from its own thread.
class SpeechAudioBufferRecognitionRequest {
public:
    RecognitionOptions options;

    void append(const AudioBufferRef& buffer) {
        if (!buffer) return;
        std::function<void()> listener;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            pending_.push_back(buffer);
            ++appendedCount_;
            listener = listener_;
        }
        changed_.notify_all();
        if (listener) listener();
    }
    void endAudio() {
        std::function<void()> listener;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
            listener = listener_;
        }
        changed_.notify_all();
        if (listener) listener();
    }

    // Consumer side. Takes what has arrived; `ended` tells whether the producer is done and
    // nothing more will come after what was taken.
    std::vector<AudioBufferRef> take(bool& ended) {
        std::lock_guard lock(mutex_);
        std::vector<AudioBufferRef> out(pending_.begin(), pending_.end());
        pending_.clear();
        ended = ended_;
        return out;
    }
    // Waits until audio arrives, the audio ends, `interrupt` is set or the timeout passes.
    void waitForAudio(std::chrono::milliseconds timeout, const std::atomic<bool>& interrupt) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return !pending_.empty() || ended_ || interrupt.load(); });
    }
    // Wakes a consumer blocked in waitForAudio (after the caller set its interrupt flag).
    void wake() { changed_.notify_all(); }
    // Called after every append and at the end (outside the request's lock).
    void setAudioListener(std::function<void()> listener) {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    bool isEnded() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    std::size_t appendedCount() const {
        std::lock_guard lock(mutex_);
        return appendedCount_;
    }

    // Set by the recognizer while the audio it has processed so far is inside an utterance;
    // callers use it to cut long requests at a pause rather than in the middle of a word.
    void setSpeechActive(bool active) { speechActive_ = active; }
    bool isSpeechActive() const { return speechActive_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<AudioBufferRef> pending_;
    std::size_t appendedCount_ = 0;
    bool ended_ = false;
    std::function<void()> listener_;
    std::atomic<bool> speechActive_{false};
};

// A recorded file to recognize as a whole.
struct SpeechURLRecognitionRequest {
    std::filesystem::path url;
    RecognitionOptions options;
};

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // Stops the task. The handler then receives the cancellation error once and nothing else.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};
using SpeechRecognitionTaskRef = std::shared_ptr<SpeechRecognitionTask>;

// A recognizer for one locale.
class LocaleRecognizer {
public:
    virtual ~LocaleRecognizer() = default;
    virtual const std::string& localeIdentifier() const = 0;
    virtual bool isAvailable() const = 0;
    // While it is not available, why, in words about what is missing; empty when it cannot say.
    virtual std::string unavailableReason() const { return {}; }
    virtual SpeechRecognitionTaskRef recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                     RecognitionHandler handler) = 0;
    virtual SpeechRecognitionTaskRef recognitionTask(const SpeechURLRecognitionRequest& request,
                                                     RecognitionHandler handler) = 0;
    // Seconds of audio a file request hears as one utterance, when the recognizer says; a caller
    // cuts only longer recordings, since every cut costs the words around it. Nothing means the
    // recognizer limits each request to a few seconds and the caller cuts by its own plan.
    virtual std::optional<double> longestWholeUtterance() const { return std::nullopt; }
};
using LocaleRecognizerRef = std::shared_ptr<LocaleRecognizer>;

// On-device speech recognition. Authorization is the Permissions service's speech status.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // A recognizer for the locale ("en-US"), or nothing when the locale is not supported.
    virtual LocaleRecognizerRef recognizer(const std::string& localeIdentifier) = 0;
    // The user's locale as an identifier ("en-GB").
    virtual std::string systemLocaleIdentifier() const = 0;
};

}  // namespace vantrel::platform
