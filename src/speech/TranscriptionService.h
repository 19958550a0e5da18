#pragma once

#include "platform/AudioEngine.h"
#include "platform/DispatchQueue.h"
#include "platform/SpeechRecognizer.h"
#include "speech/RecognitionDiagnostics.h"
#include "speech/RecognitionSources.h"
#include "speech/SegmentTextStitching.h"
#include "speech/TranscriptionError.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// Turns the microphone buffers of one dictation into text while the user speaks, and chooses the
// recognizer and the hints that FileTranscription uses too. Streaming runs in continuous mode: a
// request runs as one utterance up to the longest the recognizer hears at once (20 s for a
// recognizer that does not say); past that, at a pause, the service ends it, queues the audio that
// keeps arriving and opens the next segment with about a second of replayed audio before the queued
// audio, so no words are lost at the seam. Segments whose words the recognizer timed are joined at
// a pause where those times put them in the dictation; untimed texts are stitched by their words.
//
// Threads: appendAudioBuffer runs on the capture's audio thread; recognition results arrive on
// the recognizer's handler queue (the main queue); segment restarts run on a queue of their own.
// streamingLock guards every streaming field and is never held while a callback runs. Create
// instances with std::make_shared: handlers hold the service weakly.
class TranscriptionService : public std::enable_shared_from_this<TranscriptionService> {
public:
    // The longest segment for a recognizer that does not say how long an utterance it hears whole.
    static constexpr double maxSegmentDuration = 20.0;
    static constexpr std::size_t ringBufferCapacity = 48;
    static constexpr double overlapWarmupDuration = 1.0;
    static constexpr std::size_t audioBufferQueueCapacity = 12000;
    // A recognizer loses accuracy when a word is cut, so a segment past its longest waits for a
    // pause, but never longer than this.
    static constexpr double maxPauseWaitDuration = 5.0;

    using TextCallback = std::function<void(const std::string&)>;
    using ErrorCallback = std::function<void(const platform::SpeechRecognitionError&)>;

    // The process's instance, created on first use.
    static TranscriptionService& shared();
    static std::shared_ptr<TranscriptionService> sharedInstance();
    // The application's composition root installs the service it built.
    static void installShared(std::shared_ptr<TranscriptionService> service);

    explicit TranscriptionService(RecognitionSources sources = {});
    virtual ~TranscriptionService() = default;

    void setSources(RecognitionSources sources);

    // Callbacks of the streaming session, set before streaming starts. They may run on any
    // thread; receivers must be thread-safe.
    void setOnPartialResult(TextCallback callback);
    void setOnFinalResult(TextCallback callback);
    void setOnStreamingError(ErrorCallback callback);

    // Locale and hints.
    virtual std::string preferredLocale();
    virtual void recreateRecognizerIfNeeded();
    std::vector<std::string> contextualStrings();
    // Completes with true when speech recognition is authorized.
    void requestAuthorization(std::function<void(bool)> completion);
    // The recognizer streaming and pre-warm use (absent when none exists for the locale).
    platform::LocaleRecognizerRef speechRecognizer() const;

    // Streaming.
    // `settled` (may be empty) runs once, on any thread, when the recognizer is warm, could not be
    // warmed, or is not warmed at all (none, not authorized, already warm).
    virtual void preWarm(std::function<void()> settled = {});
    virtual void prepareSession(bool continuous);
    // Throws TranscriptionError.
    virtual void startStreaming(bool continuous);
    virtual void appendAudioBuffer(const platform::AudioBufferRef& buffer);
    virtual void endStreamingAudio();
    virtual void cancelStreaming();
    virtual void resetStreamingState();
    virtual RecognitionDiagnostics streamingDiagnostics();
    bool isWarmedUp() const { return isWarmedUp_; }
    bool isStreaming() const;

    static std::string mergeSegmentTexts(const std::vector<std::string>& pieces);

protected:
    // `session`: the streaming session the segment belongs to; a segment of a session that was
    // cancelled or replaced meanwhile is never opened.
    virtual void startRecognitionSegment(bool finalDrain, std::optional<std::uint64_t> session = std::nullopt);
    virtual void handleRecognitionResult(std::uint64_t generation,
                                         const std::optional<platform::SpeechRecognitionResult>& result,
                                         const std::optional<platform::SpeechRecognitionError>& error);
    void restartRecognitionSegment(bool finalDrain, std::uint64_t session);

private:
    double now() const;
    platform::RecognitionHandler makeHandler(std::uint64_t generation);
    void cleanUpAfterError(std::uint64_t generation);
    void reportFinal(const std::string& text);
    void reportPartial(const std::string& text);
    void reportError(const platform::SpeechRecognitionError& error);
    void reportJoinedFinalOnce();
    // The finished segments' text: joined by their words' times when every one was timed, else
    // by `untimed` of their texts. Called under streamingLock_.
    std::string segmentsText(std::string (*untimed)(const std::vector<std::string>&)) const;
    static platform::AudioBufferRef makeSilence(const platform::AudioFormat& format);

    mutable std::mutex recognizerMutex_;
    platform::LocaleRecognizerRef speechRecognizer_;

    mutable std::mutex sourcesMutex_;
    RecognitionSources sources_;

    mutable std::mutex callbacksMutex_;
    TextCallback onPartialResult_;
    TextCallback onFinalResult_;
    ErrorCallback onStreamingError_;

    platform::DispatchQueueRef restartQueue_;

    // Everything a streaming session knows. streamingLock_ guards it; the generation and session
    // counters live outside it because they must keep counting across sessions.
    struct StreamingState {
        // The open segment. Results are taken only from the task of activeGeneration: a late
        // callback of a task that was replaced, cancelled or finished never touches the session.
        std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request;
        platform::SpeechRecognitionTaskRef task;
        std::uint64_t activeGeneration = 0;
        bool isStreaming = false;
        double segmentStartTime = 0;
        bool segmentBreakPending = false;
        // The latest buffers, replayed into the next segment so the words at the seam are heard.
        std::deque<platform::AudioBufferRef> ringBuffer;

        // The open segment's results stop counting; its audio and the session's texts stay.
        void closeSegment() {
            request.reset();
            task.reset();
            activeGeneration = 0;
            isStreaming = false;
        }

        // What one dictation gathers across its segments; prepareSession starts it afresh while
        // an open segment carries on.
        struct Session {
            bool continuousMode = false;
            bool stopRequested = false;
            bool hasReportedFinalResult = false;
            std::vector<std::string> accumulatedSegments;
            std::deque<platform::AudioBufferRef> audioBufferQueue;
            std::optional<platform::AudioFormat> lastAudioFormat;
            int currentSegmentIndex = 0;
            bool hasSeenNonEmptyPartialInCurrentSegment = false;
            int forcedSegmentBreakCount = 0;
            std::optional<int> firstSegmentWordCount;
            bool suspectsInitialSegmentLoss = false;
            std::vector<int> finalizedSegmentWordCounts;
            bool sessionStartedBeforeWarmUp = false;
            bool hasReceivedFirstPartial = false;
            // How long a segment runs before a break: the recognizer's longest whole utterance.
            double segmentLimit = maxSegmentDuration;
            // Seconds of the dictation's audio handed over so far; the open segment's first buffer
            // lay this far into it, and its last (once broken) that far.
            double audioSeconds = 0;
            double segmentAudioStart = 0;
            double segmentAudioEnd = 0;
            // The finished segments' words placed in the dictation, while every segment that heard
            // words timed them.
            std::vector<SegmentTextStitching::TimedPiece> timedSegments;
            bool allSegmentsTimed = true;
        } session;
    };

    mutable std::mutex streamingLock_;
    StreamingState state_;
    std::uint64_t generationCounter_ = 0;
    // Renewed by every reset, prepare and cancel: a restart queued for one session never feeds
    // the next session's request.
    std::uint64_t streamingSession_ = 0;
    std::atomic<bool> isWarmedUp_{false};
};

}  // namespace vantrel
